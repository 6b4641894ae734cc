// Loaded by the system tests to ask which folder a module lives in.
extern "C" int ZelvoraTestModuleFunction() { return 42; }
