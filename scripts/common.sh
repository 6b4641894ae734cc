# Shared by the scripts: picks the build folder and CMake options from the first arguments.
#   --asan   AddressSanitizer + UBSan build in build-asan/
#   --tsan   ThreadSanitizer build in build-tsan/
#   --fuzz   clang + libFuzzer build in build-fuzz/
#   --debug  Debug build type
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$top/build"
cmake_args=(-G Ninja)
build_type=RelWithDebInfo
rest=()
for arg in "$@"; do
  case "$arg" in
    --asan) build_dir="$top/build-asan"; cmake_args+=(-DZELVORA_ASAN=ON) ;;
    --tsan) build_dir="$top/build-tsan"; cmake_args+=(-DZELVORA_TSAN=ON) ;;
    --fuzz) build_dir="$top/build-fuzz"
            cmake_args+=(-DZELVORA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    --debug) build_type=Debug ;;
    *) rest+=("$arg") ;;
  esac
done
cmake_args+=(-DCMAKE_BUILD_TYPE="$build_type")
stage_dir="$build_dir/stage"
