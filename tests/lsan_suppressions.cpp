// Linked into every test program and corpus runner. fontconfig keeps process-wide caches (the default
// configuration that Pango's font map loads, pattern and charset caches) that nothing frees: its own
// shutdown asserts once Pango has used it. Only allocations made inside fontconfig are exempt from the
// leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
