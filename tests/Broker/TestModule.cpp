// A module for the module loader's tests: one entry point with a known answer.
extern "C" __attribute__((visibility("default"))) int nelvo_test_module_answer() {
    return 42;
}
