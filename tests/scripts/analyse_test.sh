#!/usr/bin/env bash
# The static analysis (scripts/analyse.sh) over a project of two sources made here, one with a planted fault,
# through what may go wrong around it: the source changed while a tool reads it, two runs at once, a run
# stopped midway, a cache that cannot be written or is shared by a group, a compiler version added beside
# the old one. Each time the fault is reported, by both tools where both can see it, in the run itself where
# its tools read it, and in the run after, which takes kept results.
set -euo pipefail
SCRIPTS="$(cd "$(dirname "$0")/../../scripts" && pwd)"
TEMP="$(mktemp -d "${TMPDIR:-/tmp}/analyse-test-XXXXXX")"
trap 'rm -rf "$TEMP"' EXIT
FAILURES=0
fail() {
  echo "FAILED: $*"
  FAILURES=$((FAILURES + 1))
}

CLEAN='int Planted() { int X = 1; return X; }'
BUGGY='int Planted() { int X; return X; }'
# A project in a folder of its own, with the analysis's scripts and checks, its planted source as given, and
# the compiler options given before the others.
make_project() {
  local Project=$1 Planted=$2 Options=${3:-} Source
  mkdir -p "$Project/scripts" "$Project/core" "$Project/build/test"
  cp "$SCRIPTS/analyse.sh" "$SCRIPTS/env.sh" "$SCRIPTS/analysis_inputs.pl" "$Project/scripts/"
  cp "$SCRIPTS/../.clang-tidy" "$Project/"
  printf '#pragma once\nint Planted();\nint Other();\n' >"$Project/core/planted.h"
  printf '#include "core/planted.h"\n%s\n' "$Planted" >"$Project/core/planted.cpp"
  printf '#include "core/planted.h"\nint Other() { return Planted(); }\n' >"$Project/core/other.cpp"
  for Source in planted other; do
    jq -n --arg Root "$Project" --arg Name "$Source" --arg Options "$Options" \
      '{directory: "\($Root)/build/test", file: "\($Root)/core/\($Name).cpp",
        command: "c++ \($Options)-I\($Root) -c \($Root)/core/\($Name).cpp -o \($Name).o"}'
  done | jq -s . >"$Project/build/test/compile_commands.json"
}
plant() {
  printf '#include "core/planted.h"\n%s\n' "$2" >"$1/core/planted.cpp"
}
# Becomes the analysis over a project with its own cache, its output to the file given, with the variables
# given (NAME=VALUE) set; analyse runs it to its end.
analyse_in() {
  cd "$1" && exec env CCACHE_DIR="$1.cache" JOBS=2 PATH="$BIN:$PATH" "${@:3}" bash scripts/analyse.sh >"$2" 2>&1
}
analyse() {
  (analyse_in "$@")
}
# Whether the output reports the planted fault as clang-tidy names it, and as both tools do.
tidy_reports_fault() {
  grep -q '^core/planted.cpp:[0-9:]* clang-analyzer-core.uninitialized.UndefReturn: ' "$1"
}
reports_fault() {
  tidy_reports_fault "$1" && grep -q '^core/planted.cpp:[0-9:]* uninitvar: ' "$1"
}
expect_fault() {
  local Case=$1 Output=$2 Status=$3
  if [ "$Status" -ne 1 ] || ! reports_fault "$Output"; then
    fail "$Case: the planted fault is not reported (exit status $Status):"
    cat "$Output"
  fi
}
# Waits up to a minute until the command holds.
wait_for() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Each analyser is called through a stand-in of the same name, first on PATH in every run (so that every run
# keys the same tool and may take what another kept), that does what the file bin/instruction beside it says
# (the analysis passes the tools no environment but PATH) before or after the analyser itself runs over a
# source: "nothing", "replace FILE WITH" (the file's contents by another's) or
# "hold FOLDER" (its process id written there, it waits until FOLDER/go is made, or FOLDER goes).
BIN="$TEMP/bin"
mkdir -p "$BIN"
cat >"$BIN/stand-in" <<'STAND_IN'
#!/usr/bin/env bash
Real="$(PATH="${PATH#*:}" command -v "$(basename "$0")")"
if [ "$*" = --version ]; then exec "$Real" "$@"; fi
read -r When What File With <"$(dirname "$0")/instruction"
act() {
  case "$What" in
    # Whole or not at all: a tool reading the file beside this one must not find it cut short.
    replace) cp "$With" "$File.new" && mv -f "$File.new" "$File" ;;
    nothing) ;;
    hold) echo $$ >"$File/held"; while [ -d "$File" ] && [ ! -e "$File/go" ]; do sleep 0.1; done ;;
  esac
}
if [ "$When" = before ]; then act; exec "$Real" "$@"; fi
Status=0
"$Real" "$@" || Status=$?
act
exit "$Status"
STAND_IN
chmod +x "$BIN/stand-in"
ln -s stand-in "$BIN/clang-tidy-14"
ln -s stand-in "$BIN/cppcheck"
instruct() {
  echo "$1" >"$BIN/instruction"
}
instruct "before nothing"

# A source changed while its tool runs, the tool reading it clean, and left with the planted fault: the
# clean result is not kept for the fault. Changed before the tool reads it, a key made before the run names
# the fault; changed after, the contents hashed after the run do. The run after changes it alike, to the
# fault it holds already, so that only the file's contents differ from the first run's inputs.
#   when the source changes | it holds at the start | the tool reads
CHANGES=(
  "before                     buggy                   clean"
  "after                      clean                   clean"
)
printf '#include "core/planted.h"\n%s\n' "$CLEAN" >"$TEMP/clean.cpp"
printf '#include "core/planted.h"\n%s\n' "$BUGGY" >"$TEMP/buggy.cpp"
for Row in "${CHANGES[@]}"; do
  read -r When Start Read <<<"$Row"
  Project="$TEMP/changed-$When"
  make_project "$Project" "$(tail -n 1 "$TEMP/$Start.cpp")"
  if [ "$When" = before ]; then Puts="$Read"; else Puts=buggy; fi
  instruct "$When replace $Project/core/planted.cpp $TEMP/$Puts.cpp"
  analyse "$Project" "$TEMP/out" || true
  plant "$Project" "$BUGGY"
  instruct "$When replace $Project/core/planted.cpp $TEMP/buggy.cpp"
  Status=0
  analyse "$Project" "$TEMP/out" || Status=$?
  instruct "before nothing"
  expect_fault "changed $When the tool reads it, the run after" "$TEMP/out" "$Status"
done

# Two runs at once in one clone: the second waits for the first, saying so, and neither keeps or reports
# the other's output.
Project="$TEMP/two"
make_project "$Project" "$BUGGY"
mkdir "$TEMP/two-hold"
Status=0
instruct "before hold $TEMP/two-hold"
(analyse_in "$Project" "$TEMP/first") & First=$!
wait_for test -e "$TEMP/two-hold/held" || fail "two runs: the first run's tool did not start"
(analyse_in "$Project" "$TEMP/second") & Second=$!
wait_for grep -q 'waits' "$TEMP/second" || fail "two runs: the second run does not say that it waits"
touch "$TEMP/two-hold/go"
instruct "before nothing"
wait "$First" || Status=$?
expect_fault "two runs, the first" "$TEMP/first" "$Status"
Status=0
wait "$Second" || Status=$?
expect_fault "two runs, the second" "$TEMP/second" "$Status"
Status=0
analyse "$Project" "$TEMP/out" || Status=$?
expect_fault "two runs, the run after" "$TEMP/out" "$Status"

# A run stopped while its tools run, by its process id or by Ctrl+C (which signals its process group):
# its tools end with it, and the run after analyses the source anew.
#   signal | sent to             | exit status
STOPS=(
  "TERM    process              143"
  "INT     process-group        130"
)
for Row in "${STOPS[@]}"; do
  read -r Signal Target Expected <<<"$Row"
  Project="$TEMP/stopped-$Signal"
  make_project "$Project" "$BUGGY"
  Hold="$TEMP/hold-$Signal"
  mkdir "$Hold"
  # Its own process group, as a command a shell starts in the foreground; signals are not ignored there.
  set -m
  instruct "before hold $Hold"
  (analyse_in "$Project" "$TEMP/out") & Run=$!
  set +m
  wait_for test -s "$Hold/held" || fail "stopped by $Signal: its tool did not start"
  if [ "$Target" = process-group ]; then kill -"$Signal" -- "-$Run"; else kill -"$Signal" "$Run"; fi
  Status=0
  wait "$Run" || Status=$?
  if [ "$Status" -ne "$Expected" ]; then fail "stopped by $Signal: exit status $Status, not $Expected"; cat "$TEMP/out"; fi
  Held="$(cat "$Hold/held")"
  wait_for sh -c "! kill -0 $Held 2>/dev/null" || fail "stopped by $Signal: its tool runs on"
  Status=0
  instruct "before nothing"
  analyse "$Project" "$TEMP/out" || Status=$?
  expect_fault "stopped by $Signal, the run after" "$TEMP/out" "$Status"
done

# A compiler version added beside the old one: clang takes the newest GCC of the toolchain the compile
# commands name by listing its lib/gcc/TRIPLE, and a GCC 13 added there changes none of the files read with
# GCC 12. The fault planted for GCC 13 alone (cppcheck, which knows no toolchain, sees neither) is reported
# in the run after, which takes no result that the run with GCC 12 kept.
Toolchain="$TEMP/toolchain"
# A GCC's folder as clang takes it (with a crtbegin.o), and its library's headers.
add_gcc() {
  mkdir -p "$Toolchain/lib/gcc/$(c++ -dumpmachine)/$1" "$Toolchain/include/c++/$1/bits"
  : >"$Toolchain/lib/gcc/$(c++ -dumpmachine)/$1/crtbegin.o"
  printf '#define _GLIBCXX_RELEASE %s\n' "$1" >"$Toolchain/include/c++/$1/bits/c++config.h"
}
Project="$TEMP/new-compiler"
FOR_GCC_13="$(printf '#include <bits/c++config.h>\n#if _GLIBCXX_RELEASE >= 13\n%s\n#else\n%s\n#endif' \
  "$BUGGY" "$CLEAN")"
make_project "$Project" "$FOR_GCC_13" "--gcc-toolchain=$Toolchain "
add_gcc 12
Status=0
analyse "$Project" "$TEMP/out" || Status=$?
if [ "$Status" -ne 0 ]; then
  fail "a new compiler: the run with GCC 12 alone fails (exit status $Status):"
  cat "$TEMP/out"
fi
Kept=$(find "$Project.cache/pictavo-analysis" -name 'clang-tidy-*' | wc -l)
if [ "$Kept" -ne 2 ]; then fail "a new compiler: GCC 12's run keeps $Kept clang-tidy results, not 2"; fi
add_gcc 13
Status=0
analyse "$Project" "$TEMP/out" || Status=$?
if [ "$Status" -ne 1 ] || ! tidy_reports_fault "$TEMP/out"; then
  fail "a new compiler: the fault planted for GCC 13 is not reported once it is added (exit status $Status):"
  cat "$TEMP/out"
fi

# A cache that cannot be written (its folder lies under a file, for any user) gives the verdict of the code
# alone, saying once that nothing is kept. One shared by a group (a setgid folder, ccache's umask 002) gets
# results the group may replace and mark as used, which the run after takes.
Project="$TEMP/unwritable"
make_project "$Project" "$BUGGY"
touch "$Project.cache-file"
Status=0
analyse "$Project" "$TEMP/out" CCACHE_DIR="$Project.cache-file/cache" || Status=$?
expect_fault "an unwritable cache" "$TEMP/out" "$Status"
if [ "$(grep -c 'results are not kept' "$TEMP/out")" -ne 1 ]; then
  fail "an unwritable cache: the run does not say once that results are not kept"
  cat "$TEMP/out"
fi

Project="$TEMP/shared"
make_project "$Project" "$BUGGY"
mkdir -m 2775 "$Project.cache"
for Run in first after; do
  Status=0
  analyse "$Project" "$TEMP/out" CCACHE_UMASK=002 || Status=$?
  expect_fault "a shared cache, the $Run run" "$TEMP/out" "$Status"
done
if ! grep -q 'clang-tidy over 2 sources: 2 taken' "$TEMP/out"; then
  fail "a shared cache: the run after takes no kept result"
  cat "$TEMP/out"
fi
Private="$(find "$Project.cache/pictavo-analysis" -type f ! -perm -g+w)"
if [ -n "$Private" ]; then fail "a shared cache: results the group cannot replace: $Private"; fi

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES failed"
  exit 1
fi
echo "analyse.sh: every case passed"
