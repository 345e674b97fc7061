#!/usr/bin/env bash
# Installs what is missing, analyses the project's sources (scripts/analyse.sh), builds everything with the
# sanitizers and the fuzz targets, and runs every test. The window tests run on an Xvfb display of their
# own, started here for the whole run and stopped at exit. Each test program sets its own locale, home and
# settings (tests/test_main.cpp), so the run passes in whatever locale and account it is started, and leaves
# the account's files as they were.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$PICTAVO_ROOT"

# The stages in their order. The first that fails ends the run, which then names those that did not run.
STAGES=("setup" "static analysis" "sanitizer build" "fuzz build" "ThreadSanitizer build" "plain build" "test display"
        "tests" "start tests under ThreadSanitizer" "window manager lane" "Wayland lane" "plain window tests" "soak")
STAGE=-1
stage() {
  local I
  for I in "${!STAGES[@]}"; do
    if [ "${STAGES[$I]}" = "$1" ]; then STAGE=$I; fi
  done
  echo "== $1"
}

XVFB_PID=""
WM_PID=""
WESTON_PID=""
RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/pictavo-test-XXXXXX")"
# Stops the helper process whose id the named variable holds, if one runs, and clears the variable.
stop_helper() {
  local -n Pid=$1
  if [ -n "$Pid" ]; then kill "$Pid" 2>/dev/null || true; wait "$Pid" 2>/dev/null || true; fi
  Pid=""
}
# Waits until the lane's helper process (PID, writing to LOG) is up, which the command after them tells;
# ends the run, naming the lane and showing the log, when it does not come up.
helper_up_for_lane() {
  local Lane=$1 Helper=$2 Pid=$3 Log=$4
  shift 4
  wait_until "$Pid" "$@" || true
  if ! "$@"; then
    echo "The $Lane cannot run: $Helper did not start on the Xvfb display $DISPLAY"
    cat "$Log" 2>/dev/null || true
    exit 1
  fi
}
# Starts openbox on the test display with its own default settings (not the account's), in a folder of the
# run's named by the lane.
start_window_manager() {
  local Home="$RUN_DIR/$1"
  mkdir -m 700 "$Home"
  XDG_CONFIG_HOME="$Home" XDG_CACHE_HOME="$Home" XDG_DATA_HOME="$Home" XDG_STATE_HOME="$Home" \
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml --startup "touch $Home/ready" >"$Home/openbox.log" 2>&1 &
  WM_PID=$!
  helper_up_for_lane "$2" openbox "$WM_PID" "$Home/openbox.log" test -e "$Home/ready"
  echo "$2 under openbox on $DISPLAY"
}
# Starts weston on the test display, its output a window over the whole screen, passing X input (xdotool's) on
# to its clients, with a runtime folder of the run's named by the lane, and names it in WAYLAND_RUNTIME and
# WAYLAND_NAME. weston listens before it runs: it is up once its scene, which it tells through its debug
# protocol, holds its shell's desktop. By then it has run, its X11 back end has taken the pointer's entry
# into its window, and the windows of the lane show on that desktop.
start_weston() {
  WAYLAND_RUNTIME="$RUN_DIR/$1"
  WAYLAND_NAME="pictavo-$$-$1"
  mkdir -m 700 "$WAYLAND_RUNTIME"
  XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" weston --debug --backend=x11-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$WAYLAND_NAME" --config="$PICTAVO_ROOT/scripts/weston.ini" >"$WAYLAND_RUNTIME/weston.log" 2>&1 &
  WESTON_PID=$!
  helper_up_for_lane "$2" weston "$WESTON_PID" "$WAYLAND_RUNTIME/weston.log" weston_shows_its_desktop
  echo "$2 on weston $WAYLAND_NAME, drawing on $DISPLAY"
}
weston_shows_its_desktop() {
  local Scene
  Scene="$(XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" WAYLAND_DISPLAY="$WAYLAND_NAME" timeout 10 weston-debug scene-graph 2>/dev/null)"
  [[ "$Scene" == *"background for output"* ]]
}
cleanup() {
  local Status=$?
  stop_helper WESTON_PID
  stop_helper WM_PID
  stop_helper XVFB_PID
  rm -rf "$RUN_DIR"
  # Run by root in someone else's clone, what the run made there goes back to the clone's owner.
  local Owner
  Owner="$(stat -c '%u:%g' "$PICTAVO_ROOT")"
  if [ "$(id -u)" -eq 0 ] && [ "$Owner" != "0:0" ]; then
    find "$PICTAVO_ROOT" -xdev -user 0 -exec chown -h "$Owner" {} + 2>/dev/null || true
  fi
  if [ "$Status" -ne 0 ] && [ "$STAGE" -ge 0 ]; then
    local Rest=("${STAGES[@]:$((STAGE + 1))}")
    echo "test: stopped in the stage \"${STAGES[$STAGE]}\" (exit status $Status)"
    if [ ${#Rest[@]} -gt 0 ]; then
      printf 'test: not run:'
      printf ' "%s"' "${Rest[@]}"
      printf '\n'
    fi
  fi
  exit "$Status"
}
trap cleanup EXIT
# Stopped by hand (Ctrl+C) or by a signal, the run still cleans up as above.
trap 'exit 130' INT
trap 'exit 143' TERM

stage "setup"
bash "$PICTAVO_ROOT/scripts/setup.sh"

# The analysers read the compile commands that the sanitizer build's configure writes. No source includes a
# file the build generates, so they run before anything is built, and a finding ends the run early.
stage "static analysis"
cmake --preset test >/dev/null
bash "$PICTAVO_ROOT/scripts/analyse.sh"

stage "sanitizer build"
cmake --build --preset test -j "$JOBS"
# The fuzz targets build with clang in a preset of their own, so a change that breaks them is red here;
# their corpora run among the tests of the test build.
stage "fuzz build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$JOBS"
# The program's start runs threads side by side: the program and its start tests build with
# ThreadSanitizer as well, and run on the same display below.
stage "ThreadSanitizer build"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$JOBS" --target pictavo test_start

# The window tests again in a plain build (RelWithDebInfo, no sanitizers), whose program runs several times
# faster: a race between the program and the window system, or a test that waits for the wrong thing, shows
# there first. Only the window test programs and what they link are built; the compiler cache keeps the objects.
stage "plain build"
cmake --preset plain >/dev/null
cmake --build --preset plain -j "$JOBS"

# Xvfb picks a free display number itself (other runs may share the machine) and writes it once it listens.
# It keeps its state when its last client goes (-noreset): a program started just then would find no
# display while the server resets.
stage "test display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$RUN_DIR/display" 2>/dev/null &
XVFB_PID=$!
wait_until "$XVFB_PID" test -s "$RUN_DIR/display" || true
DISPLAY_NUM="$(head -n 1 "$RUN_DIR/display" | tr -d '[:space:]')"
if [ -z "$DISPLAY_NUM" ]; then
  echo "test: no Xvfb display came up: the window tests cannot run"
  exit 1
fi
export DISPLAY=":$DISPLAY_NUM"
echo "Window tests run on Xvfb display $DISPLAY"
# X11 is the reference: GTK would take a Wayland compositor named in the environment instead.
unset WAYLAND_DISPLAY
# What the tests write for themselves goes into the run's folder, removed at exit. It is open as /tmp is:
# run as root, the tests open files there as an ordinary user too.
chmod 755 "$RUN_DIR"
mkdir -m 1777 "$RUN_DIR/tmp"

stage "tests"
TMPDIR="$RUN_DIR/tmp" ctest --preset test -j "$JOBS"
stage "start tests under ThreadSanitizer"
TMPDIR="$RUN_DIR/tmp" ctest --preset tsan -j "$JOBS" -R '^test_start$'

# The window tests of size and popup placement and those of the window frames, again on X11 under a window
# manager, as on every X11 desktop: openbox, started on the test display with its own default settings (not
# the account's) and stopped before the next lane, whose compositor would otherwise be one of its windows.
stage "window manager lane"
start_window_manager wm "Window manager lane"
TMPDIR="$RUN_DIR/tmp" ctest --preset window-manager
stop_helper WM_PID

# The window tests of size and popup placement, and the program itself, again on a Wayland compositor:
# weston, its output a window over the whole Xvfb screen, passing X input (xdotool's) on to its clients, so
# that the tests read and drive it as they do X11. The lane fails, saying why, when weston does not start.
stage "Wayland lane"
start_weston wayland "Wayland lane"
TMPDIR="$RUN_DIR/tmp" XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" WAYLAND_DISPLAY="$WAYLAND_NAME" ctest --preset wayland
stop_helper WESTON_PID

# The plain build's window tests on the bare display (text scale 1 and 1.25), under the window manager and
# on weston, as the sanitizer build's ran above.
stage "plain window tests"
TMPDIR="$RUN_DIR/tmp" ctest --preset plain
start_window_manager plain-wm "Plain window manager lane"
TMPDIR="$RUN_DIR/tmp" ctest --preset plain-window-manager
stop_helper WM_PID
start_weston plain-wayland "Plain Wayland lane"
TMPDIR="$RUN_DIR/tmp" XDG_RUNTIME_DIR="$WAYLAND_RUNTIME" WAYLAND_DISPLAY="$WAYLAND_NAME" ctest --preset plain-wayland
stop_helper WESTON_PID

# A minute of the soak from a fixed seed, run by the soak program the build above made; it starts an Xvfb
# display of its own, and keeps its folder when it fails.
stage "soak"
SOAK_PROGRAM="$PICTAVO_ROOT/build/test/tests/pictavo_soak" bash "$PICTAVO_ROOT/scripts/soak.sh" 60 1
