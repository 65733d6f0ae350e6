// A tiny shared library for the binding tests.
extern "C" __attribute__((visibility("default"))) int ProbeAnswer(int x) { return x * 2 + 1; }
