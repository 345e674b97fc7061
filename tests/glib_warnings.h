// Every GLib or GTK warning and critical is a fault of the code under test: it fails the running test
// (or the whole program, outside a test), and the failure carries its text.
#pragma once

// Installs that rule as GLib's log writer, for the whole program.
void FailTestsOnGLibWarnings();
