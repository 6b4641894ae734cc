# Build helpers shared by every subsystem of the suite.

function(zelvora_setup_flags)
  add_compile_options(-Wall -Wextra -Wshadow)
  add_compile_options($<$<CONFIG:Debug>:-D_GLIBCXX_ASSERTIONS>)
  if(ZELVORA_ASAN AND ZELVORA_TSAN)
    message(FATAL_ERROR "ZELVORA_ASAN and ZELVORA_TSAN cannot be combined")
  endif()
  if(ZELVORA_ASAN OR ZELVORA_FUZZ)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  if(ZELVORA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  endif()
  if(ZELVORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "ZELVORA_FUZZ needs clang (CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endfunction()

# zelvora_test(NAME n LABEL l SOURCES ... [LIBS ...] [WIDGETS] [TIMEOUT s] [ENVIRONMENT ...])
# One GoogleTest binary, one ctest entry. The test main gives each binary its own HOME,
# XDG_RUNTIME_DIR, TMPDIR and ZELVORA_REGISTRY; WIDGETS adds a QApplication.
function(zelvora_test)
  cmake_parse_arguments(T "WIDGETS" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_WIDGETS)
    target_link_libraries(${T_NAME} PRIVATE zelvora_test_main_widgets)
  else()
    target_link_libraries(${T_NAME} PRIVATE zelvora_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABEL}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELVORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZELVORA_BINARY_DIR=${CMAKE_BINARY_DIR};ZELVORA_STAGE_DIR=${ZELVORA_STAGE_DIR};ZELVORA_PYTHON=${ZELVORA_PYTHON};${T_ENVIRONMENT}")
endfunction()

# zelvora_fuzzer(NAME n LABEL l SOURCE f.cpp [LIBS ...] [CORPUS dir])
# The target defines LLVMFuzzerTestOneInput. In every build a replay program runs the corpus
# (valid, malformed and crash-repro files) as a ctest; with ZELVORA_FUZZ a libFuzzer binary
# fuzz_<n> is built too.
function(zelvora_fuzzer)
  cmake_parse_arguments(F "" "NAME;LABEL;SOURCE;CORPUS" "LIBS" ${ARGN})
  if(ZELVORA_FUZZ)
    add_executable(fuzz_${F_NAME} ${F_SOURCE})
    target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY ZELVORA_FUZZERS fuzz_${F_NAME})
  else()
    add_executable(fuzz_${F_NAME}_replay ${F_SOURCE})
    target_link_libraries(fuzz_${F_NAME}_replay PRIVATE ${F_LIBS} zelvora_fuzz_replay_main)
    set(corpus "")
    if(F_CORPUS)
      set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
    endif()
    add_test(NAME fuzz_${F_NAME}_replay COMMAND fuzz_${F_NAME}_replay ${corpus})
    set_tests_properties(fuzz_${F_NAME}_replay PROPERTIES LABELS "${F_LABEL};fuzz" TIMEOUT 300)
  endif()
endfunction()

# zelvora_benchmark(NAME n SOURCES ... [LIBS ...]): built when Google Benchmark is present,
# never run by ctest (speed is measured, not asserted).
function(zelvora_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(TARGET benchmark::benchmark AND NOT ZELVORA_FUZZ)
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  endif()
endfunction()

# Programs and tools of the suite go straight into the installation directory.
function(zelvora_stage_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZELVORA_STAGE_DIR})
endfunction()

# In-process components and outside modules: "<Name>.so" in the installation directory.
function(zelvora_stage_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${ZELVORA_STAGE_DIR})
endfunction()
