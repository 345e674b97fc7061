// A physics library that lacks the entry point the binding checks first.
extern "C" __attribute__((visibility("default"))) void NewtonDestroy(void*) {}
extern "C" __attribute__((visibility("default"))) void NewtonUpdate(void*, float) {}
