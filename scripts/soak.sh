#!/usr/bin/env bash
# The soak: builds the sanitizer build (the test preset, as scripts/test.sh does) and drives the program's
# window and every editor window, opened as a form designer opens them, with seeded random real X input on
# an Xvfb display of its own for SECONDS (60) from SEED (1):
#
#   bash scripts/soak.sh [SECONDS] [SEED]
#
# It fails on a sanitizer report, a crash, a hang (no repaint while input flows, for 30 s with the program
# idle or 5 minutes busy), a GLib or GTK warning or critical, or something an action left open (a capture
# with no button held, a paint, an animation running with no step scheduled, a repaint asked for while the
# input rests and nothing animates), and then prints the seed and the last 50 actions. A handler the soak
# made raise shows its message as any other: that is no fault. The same seed gives the same actions: run it again with that seed to replay them. The run's
# folder (its files, saves, action log and the program's messages) is kept when it fails.
#
# With SOAK_PROGRAM set to a soak program already built (scripts/test.sh passes the one its build made),
# it neither sets up nor builds, and runs that program.
set -euo pipefail
source "$(dirname "$0")/env.sh"
SOAK_SECONDS="${1:-60}"
SOAK_SEED="${2:-1}"
case "$SOAK_SECONDS$SOAK_SEED" in *[!0-9]*) echo "usage: $0 [SECONDS] [SEED] (whole numbers)" >&2; exit 2 ;; esac

if [ -n "${SOAK_PROGRAM:-}" ]; then SOAK_PROGRAM="$(realpath -- "$SOAK_PROGRAM")"; fi
cd "$PICTAVO_ROOT"
if [ -z "${SOAK_PROGRAM:-}" ]; then
  bash "$PICTAVO_ROOT/scripts/setup.sh"
  cmake --preset test >/dev/null
  cmake --build --preset test -j "$JOBS" --target pictavo_soak
  SOAK_PROGRAM="$PICTAVO_ROOT/build/test/tests/pictavo_soak"
fi
if [ ! -x "$SOAK_PROGRAM" ]; then echo "soak: no soak program at $SOAK_PROGRAM" >&2; exit 2; fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/pictavo-soak-XXXXXX")"
XVFB_PID=""
KEEP_WORK=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  if [ -z "$KEEP_WORK" ]; then rm -rf "$WORK"; fi
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>/dev/null &
XVFB_PID=$!
wait_until "$XVFB_PID" test -s "$WORK/display" || true
DISPLAY_NUM="$(head -n 1 "$WORK/display" | tr -d '[:space:]')"
if [ -z "$DISPLAY_NUM" ]; then echo "soak: no Xvfb display came up" >&2; exit 1; fi

# The program's world is the run's folder: its home, its settings and its current folder, so that a
# dialog answered at random writes nowhere else; links open nothing. Its locale is UTF-8, GTK's texts
# untranslated, and its windows and text at scale 1, whatever the caller's, so that a seed replays alike.
mkdir -p "$WORK/home" "$WORK/bin"
printf '#!/bin/sh\nexit 0\n' >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
echo "soak: ${SOAK_SECONDS} s from seed ${SOAK_SEED} on Xvfb display :$DISPLAY_NUM, in $WORK"
STATUS=0
(
  cd "$WORK"
  env -u LANGUAGE LC_ALL=C.UTF-8 DISPLAY=":$DISPLAY_NUM" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" \
    XDG_DATA_HOME="$WORK/home/.local/share" XDG_CACHE_HOME="$WORK/home/.cache" PATH="$WORK/bin:$PATH" \
    GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GTK_IM_MODULE=gtk-im-context-simple G_SLICE=always-malloc \
    GDK_SCALE=1 GDK_DPI_SCALE=1 \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    timeout -s KILL "$((SOAK_SECONDS + 600))" "$SOAK_PROGRAM" "$SOAK_SECONDS" "$SOAK_SEED" "$WORK" 2>"$WORK/stderr.log"
) || STATUS=$?

REPORT="$(grep -n -m 1 -E 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|soak: FAILED' "$WORK/stderr.log" |
  cut -d: -f1 || true)"
if [ "$STATUS" -eq 0 ] && [ -z "$REPORT" ]; then
  echo "soak: passed"
  exit 0
fi

KEEP_WORK=1
echo "soak: FAILED (exit status $STATUS) after ${SOAK_SECONDS} s budget from seed ${SOAK_SEED}"
if [ -n "$REPORT" ]; then
  echo "---- the report (from $WORK/stderr.log):"
  tail -n "+$REPORT" "$WORK/stderr.log" | head -n 300
else
  echo "---- the end of $WORK/stderr.log:"
  tail -n 60 "$WORK/stderr.log"
fi
echo "---- the last 50 actions (seed ${SOAK_SEED}; replay: bash scripts/soak.sh ${SOAK_SECONDS} ${SOAK_SEED}):"
FIRST="$(grep -n '^#' "$WORK/actions.log" 2>/dev/null | tail -n 50 | head -n 1 | cut -d: -f1 || true)"
if [ -n "$FIRST" ]; then tail -n "+$FIRST" "$WORK/actions.log"; fi
echo "---- the run's folder is kept: $WORK"
exit 1
