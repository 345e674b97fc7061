#!/usr/bin/env bash
# The static analysis (scripts/analyse.sh) over a project of two sources made here, one with a planted fault,
# through what may go wrong around it: the source changed while a tool reads it, two runs at once, a run
# stopped midway or killed with a tool stopped, a cache that cannot be written or is shared by a group, a
# compiler version added beside the old one. Each time the fault is reported, by both tools where both can
# see it, in the run itself where its tools read it, and in the run after, which takes kept results; and no
# process of a run stopped is left once it, or the run after one killed, has ended.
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
# The state of the process given (R, S, T for stopped, t for stopped while traced, Z...), none once it has
# gone: the program's name before it may hold spaces and parentheses.
state_of() {
  local Stat
  if Stat="$(cat "/proc/$1/stat" 2>/dev/null)"; then echo "${Stat##*) }" | cut -d' ' -f1; fi
}
stopped() {
  [[ $(state_of "$1") == [Tt] ]]
}
ended() {
  local State
  State="$(state_of "$1")"
  [ -z "$State" ] || [ "$State" = Z ]
}

# Each analyser is called through a stand-in of the same name, first on PATH in every run (so that every run
# keys the same tool and may take what another kept), that does what the file bin/instruction beside it says
# (the analysis passes the tools no environment but PATH) before or after the analyser itself runs over a
# source: "nothing", "replace FILE WITH" (the file's contents by another's), "hold FOLDER" (its process id
# written there, it waits until FOLDER/go is made, or FOLDER goes) or "stop FOLDER" (its process id written
# there, it stops itself, as strace's child does until strace takes it over).
BIN="$TEMP/bin"
mkdir -p "$BIN"
cat >"$BIN/stand-in" <<'STAND_IN'
#!/usr/bin/env bash
Real="$(PATH="${PATH#*:}" command -v "$(basename "$0")")"
if [ "$*" = --version ]; then exec "$Real" "$@"; fi
read -r When What File With <"$(dirname "$0")/instruction"
# Whole or not at all: a tool or a test reading the file must not find it cut short.
write() {
  cat >"$1.$$" && mv -f "$1.$$" "$1"
}
act() {
  case "$What" in
    replace) write "$File" <"$With" ;;
    nothing) ;;
    hold) echo $$ | write "$File/held"; while [ -d "$File" ] && [ ! -e "$File/go" ]; do sleep 0.1; done ;;
    stop) echo $$ | write "$File/held"; kill -STOP $$ ;;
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
# The processes of this test's analysis runs, their tools with them, which alone have the stand-ins on PATH:
# each as its id, state and command line.
run_processes() {
  local Environ Pid
  local -a Args
  { grep -lsFz "PATH=$BIN:" /proc/[0-9]*/environ || true; } | while read -r Environ; do
    Pid="${Environ#/proc/}"
    Pid="${Pid%/environ}"
    mapfile -d '' Args 2>/dev/null <"/proc/$Pid/cmdline" || true
    echo "$Pid $(state_of "$Pid") ${Args[*]}"
  done
}
no_run_process() {
  [ -z "$(run_processes)" ]
}
# Fails the case given when a process of the runs is left, and ends them, so that the cases after it run.
expect_no_run_process() {
  local Left
  if ! wait_for no_run_process; then
    Left="$(run_processes)"
    fail "$1: processes are left:"
    echo "$Left"
    cut -d' ' -f1 <<<"$Left" | xargs -r kill -KILL 2>/dev/null || true
  fi
}
# Waits for the run given, a child of this shell, its exit status in Status; one that does not end within a
# minute, as one waiting for good, fails the case given and is ended with every process of the runs.
wait_run() {
  if ! wait_for ended "$1"; then
    fail "$2: the run does not end"
    cat "$3"
    expect_no_run_process "$2"
  fi
  Status=0
  wait "$1" || Status=$?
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
wait_for grep -q "held by process $First: " "$TEMP/second" ||
  fail "two runs: the second run does not name the first as what it waits for"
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

# A run stopped while its tools run, by its process id or by Ctrl+C (which signals its process group), ends
# every process it started, running or stopped; one killed outright leaves them, and the run after ends them,
# saying which, rather than wait for them. A tool that stops itself stands for strace's child, which stops
# itself until strace takes it over. The run after analyses the source anew.
#   signal | sent to         | its tool | exit status | its processes are ended by
STOPS=(
  "TERM    process           hold       143           the-run"
  "INT     process-group     hold       130           the-run"
  "TERM    process           stop       143           the-run"
  "KILL    process           stop       137           the-run-after"
)
for Row in "${STOPS[@]}"; do
  read -r Signal Target Tool Expected Ender <<<"$Row"
  Case="stopped by $Signal, its tool told to $Tool"
  Project="$TEMP/stopped-$Signal-$Tool"
  make_project "$Project" "$BUGGY"
  Hold="$Project.hold"
  mkdir "$Hold"
  # Its own process group, as a command a shell starts in the foreground; signals are not ignored there.
  set -m
  instruct "before $Tool $Hold"
  (analyse_in "$Project" "$TEMP/out") & Run=$!
  set +m
  wait_for test -s "$Hold/held" || fail "$Case: its tool did not start"
  Held="$(cat "$Hold/held")"
  if [ "$Tool" = stop ]; then wait_for stopped "$Held" || fail "$Case: its tool did not stop"; fi
  if [ "$Target" = process-group ]; then kill -"$Signal" -- "-$Run"; else kill -"$Signal" "$Run"; fi
  wait_run "$Run" "$Case" "$TEMP/out"
  if [ "$Status" -ne "$Expected" ]; then fail "$Case: exit status $Status, not $Expected"; cat "$TEMP/out"; fi
  if [ "$Ender" = the-run ]; then
    if ! grep -q '^analyse: stopped, with the tools' "$TEMP/out"; then
      fail "$Case: the run does not say that it stopped its tools"
      cat "$TEMP/out"
    fi
    expect_no_run_process "$Case"
  fi
  instruct "before nothing"
  (analyse_in "$Project" "$TEMP/out") & Run=$!
  wait_run "$Run" "$Case, the run after" "$TEMP/out"
  expect_fault "$Case, the run after" "$TEMP/out" "$Status"
  if [ "$Ender" = the-run-after ] && ! grep -q "ending process $Held (stopped): " "$TEMP/out"; then
    fail "$Case: the run after does not say that it ends the stopped tool left"
    cat "$TEMP/out"
  fi
  expect_no_run_process "$Case, the run after"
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
