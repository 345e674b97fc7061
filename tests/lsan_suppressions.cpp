// Linked into every test program, corpus runner and fuzzer. fontconfig keeps process-wide caches (the default
// configuration that Pango's font map loads, pattern and charset caches) that nothing frees: its own
// shutdown asserts once Pango has used it. Only allocations made inside fontconfig are exempt from the
// leak check. GTK, GDK and GLib keep their own process-wide state (type system, settings, display,
// theme caches) for the life of the process in the window tests in the same way.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libX11.so\n";
}
