// A shared module that loads but exports none of the server entry points.

extern "C" __attribute__((visibility("default"))) int ComSampleNothingHere() { return 0; }
