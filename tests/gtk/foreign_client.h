// Another program's X connection, which destroys a window of the test program as `xdotool windowclose`
// does.
#pragma once

#include <string>

// Destroys the X window of the shown top-level window titled Title through a connection of its own, and
// waits until the X server has done it; false when GTK shows no such window.
bool DestroyFromAnotherClient(const std::string& Title);
