// A module without an entry function, for the engine's refusal.
extern "C" __attribute__((visibility("default"))) int something_else() { return 0; }
