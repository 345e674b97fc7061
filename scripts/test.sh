#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and the fuzz targets, and runs every
# test. The window tests run on an Xvfb display of their own, started here for the whole run and stopped
# at exit.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$PICTAVO_ROOT/scripts/setup.sh"
cd "$PICTAVO_ROOT"
cmake --preset test >/dev/null
cmake --build --preset test -j "$JOBS"
# The fuzz targets build with clang in a preset of their own, so a change that breaks them is red here;
# their corpora run among the tests of the test build.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS"
# The program's start runs threads side by side: the program and its start tests build with
# ThreadSanitizer as well, and run on the same display below.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$JOBS" --target pictavo test_start

XVFB_PID=""
WESTON_PID=""
DISPLAY_FILE="$(mktemp)"
WAYLAND_RUNTIME="$(mktemp -d)"
cleanup() {
  if [ -n "$WESTON_PID" ]; then kill "$WESTON_PID" 2>/dev/null || true; wait "$WESTON_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -f "$DISPLAY_FILE"
  rm -rf "$WAYLAND_RUNTIME"
}
trap cleanup EXIT
# Xvfb picks a free display number itself (other runs may share the machine) and writes it once it listens.
# It keeps its state when its last client goes (-noreset): a program started just then would find no
# display while the server resets.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$DISPLAY_FILE" 2>/dev/null &
XVFB_PID=$!
wait_until "$XVFB_PID" test -s "$DISPLAY_FILE" || true
DISPLAY_NUM="$(head -n 1 "$DISPLAY_FILE" | tr -d '[:space:]')"
if [ -n "$DISPLAY_NUM" ]; then
  export DISPLAY=":$DISPLAY_NUM"
  echo "Window tests run on Xvfb display $DISPLAY"
else
  unset DISPLAY
  echo "No Xvfb display came up: the window tests fail under CI and are skipped elsewhere"
fi
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_IM_MODULE=gtk-im-context-simple
# X11 is the reference: GTK would take a Wayland compositor named in the environment instead.
unset WAYLAND_DISPLAY
ctest --preset test -j "$JOBS"
ctest --preset tsan -j "$JOBS" -R '^test_start$'

# The window tests of size and popup placement, and the program itself, again on a Wayland compositor:
# weston, its output a window over the whole Xvfb screen, passing X input (xdotool's) on to its clients, so
# that the tests read and drive it as they do X11. The lane fails, saying why, when weston does not start.
WAYLAND_NAME="pictavo-$$"
if [ -n "${DISPLAY:-}" ]; then
  chmod 700 "$WAYLAND_RUNTIME"
  XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" weston --backend=x11-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$WAYLAND_NAME" --config="$PICTAVO_ROOT/scripts/weston.ini" >"$WAYLAND_RUNTIME/weston.log" 2>&1 &
  WESTON_PID=$!
  wait_until "$WESTON_PID" test -S "$WAYLAND_RUNTIME/$WAYLAND_NAME" || true
fi
if [ ! -S "$WAYLAND_RUNTIME/$WAYLAND_NAME" ]; then
  echo "The Wayland lane cannot run: weston did not start on the Xvfb display '${DISPLAY:-}'"
  cat "$WAYLAND_RUNTIME/weston.log" 2>/dev/null || true
  exit 1
fi
echo "Wayland lane on weston $WAYLAND_NAME, drawing on $DISPLAY"
XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" WAYLAND_DISPLAY="$WAYLAND_NAME" ctest --preset wayland
kill "$WESTON_PID" 2>/dev/null || true
wait "$WESTON_PID" 2>/dev/null || true
WESTON_PID=""
# A minute of the soak from a fixed seed, run by the soak program the build above made; it starts an Xvfb
# display of its own.
SOAK_PROGRAM="$PICTAVO_ROOT/build/test/tests/pictavo_soak" bash "$PICTAVO_ROOT/scripts/soak.sh" 60 1
