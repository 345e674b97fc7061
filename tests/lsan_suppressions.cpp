// Linked into every test program, corpus runner, fuzzer, the soak and the sanitized program. The leak check
// drops a leak when any frame of its stack matches a line here, the frames beneath the allocation as much
// as the allocating ones, so a line may only name code that never runs ours: then a leak it matches was
// allocated inside that code, for itself.
// - fontconfig never calls out. It keeps process-wide caches (the default configuration that Pango's font
//   map loads, pattern and charset caches) that nothing frees: its own shutdown asserts once Pango has used
//   it.
// - GTK, GDK, GLib, GObject and GIO run every handler of ours (signals, main-loop sources), so their frames
//   lie beneath whatever a handler allocates: no line names them. What they keep for themselves they
//   allocate through GLib's allocator, whose entry points run only GLib's own code and the C allocator; of
//   what GLib drops on purpose (the quark table it outgrows, left for readers without a lock) the stack
//   shows nothing beyond them.
//   Our own code allocates with new and malloc, so every leak of it is reported, however deep under GTK's
//   loop it was made; what these entry points also cover is what GTK hands us (a widget, a returned string),
//   which host/gtk frees where it takes it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:^g_malloc$\n"
         "leak:^g_malloc0$\n"
         "leak:^g_malloc_n$\n"
         "leak:^g_malloc0_n$\n"
         "leak:^g_realloc$\n"
         "leak:^g_realloc_n$\n"
         "leak:^g_try_malloc$\n"
         "leak:^g_try_malloc0$\n"
         "leak:^g_try_malloc_n$\n"
         "leak:^g_try_malloc0_n$\n"
         "leak:^g_try_realloc$\n"
         "leak:^g_try_realloc_n$\n"
         "leak:^g_slice_alloc$\n"
         "leak:^g_slice_alloc0$\n"
         "leak:^g_slice_copy$\n";
}
