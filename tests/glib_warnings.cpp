/*
 * Replaces GLib's log writer so that criticals and warnings become gtest failures naming their
 * domain, text and the running main loop source, while every other level goes to GLib's default
 * writer.
 */
#include "tests/glib_warnings.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

GLogWriterOutput FailOnWarnings(GLogLevelFlags Level, const GLogField* Fields, gsize Count, gpointer Data) {
  if (Level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    // Domain stays "?" when no GLIB_DOMAIN field arrives.
    std::string Domain = "?", Message;
    for (gsize I = 0; I < Count; ++I) {
      const std::string Key = Fields[I].key;
      if (Key != "GLIB_DOMAIN" && Key != "MESSAGE") continue;
      const auto* Value = static_cast<const char*>(Fields[I].value);
      // A negative length means the value is NUL-terminated; otherwise it gives the byte count.
      std::string Text = Fields[I].length < 0 ? std::string(Value) : std::string(Value, size_t(Fields[I].length));
      (Key == "MESSAGE" ? Message : Domain) = std::move(Text);
    }
    // The main loop source that ran names GTK's own timers and idles, which the stack does not.
    const GSource* Source = g_main_current_source();
    const char* SourceName = Source ? g_source_get_name(const_cast<GSource*>(Source)) : nullptr;
    ADD_FAILURE() << (Level & G_LOG_LEVEL_WARNING ? "GLib warning" : "GLib critical") << " from " << Domain << ": "
                  << Message << (SourceName ? std::string(" (in ") + SourceName + ")" : std::string());
    // Returning handled keeps GLib's default writer from also printing the message.
    return G_LOG_WRITER_HANDLED;
  }
  return g_log_writer_default(Level, Fields, Count, Data);
}

}  // namespace

void FailTestsOnGLibWarnings() { g_log_set_writer_func(FailOnWarnings, nullptr, nullptr); }
