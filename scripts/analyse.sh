#!/usr/bin/env bash
# Static analysis of the project's own sources: clang-tidy with the checks of .clang-tidy, and cppcheck's
# warnings, over every source of the test build outside tests/, bench/ and fuzz/ (and the build's generated
# ones, which hold data only), or over the sources named. Each finding is printed once, as
# path:line:col: check: message, with the totals per check and per folder and the time taken; the run fails
# on any finding. A finding that is no fault is silenced where it stands, naming the check and why:
#   // NOLINT(check): why       // NOLINTNEXTLINE(check): why       // cppcheck-suppress checkName ; why
#
#   bash scripts/analyse.sh [-j JOBS] [-o DIR] [SOURCE...]
#
# The analysers read build/test/compile_commands.json, which `cmake --preset test` writes; nothing need be
# built. DIR (build/test/analysis unless given) receives the findings (clang-tidy.txt, cppcheck.txt), their
# totals (summary.txt) and each tool's whole output (logs/), with the analyser's notes on the path that
# leads to each finding.
#
# Each tool's result for a source is kept beside the compiler cache (pictavo-analysis/ in
# `ccache --get-config cache_dir`), with all the tool read for it: each file it opened or looked for, by its
# contents (comments and all, as the silencing comments are read) or its absence, and each folder it listed,
# by its entries, as a trace of its file system calls shows them. A result is taken again, its output
# reported as if the source had been analysed, only for the same tool (its program and libraries), run the
# same way over the same compile commands, while every such file and folder still reads the same. Only a
# whole run that ended by itself with status 0, and all of whose files stayed as they were while it ran, is
# kept. The results last used are kept, up to 1 GiB; to empty them:
#   rm -rf "$(ccache --get-config cache_dir)/pictavo-analysis"
# A second run over the same DIR waits for the first to end, naming the processes it waits for. A run stopped
# ends every process it started, and one after a run killed outright ends the tools that run left.
# shellcheck disable=SC2317 # The functions that analyse a source run in the shells xargs starts.

{ # Read whole before it runs, as a checkout of another branch meanwhile rewrites this file.
set -euo pipefail
source "$(dirname "$0")/env.sh"
# Paths given are the caller's; those the script makes are the project's.
CALLER_DIR="$PWD"
in_caller_dir() { (cd "$CALLER_DIR" && realpath -m -- "$1"); }
cd "$PICTAVO_ROOT"

OUT="$PICTAVO_ROOT/build/test/analysis"
while getopts "j:o:h" Opt; do
  case "$Opt" in
    j) JOBS=$OPTARG ;;
    o) OUT="$(in_caller_dir "$OPTARG")" ;;
    *) sed -n '2,/^[^#]/{/^# shellcheck /d; s/^# \{0,1\}//p}' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

DB="build/test/compile_commands.json"
if [ ! -f "$DB" ]; then
  echo "analyse: $DB is missing: run \`cmake --preset test\` first"
  exit 2
fi
for Tool in clang-tidy-14 cppcheck strace jq perl ccache flock setsid; do
  if ! command -v "$Tool" >/dev/null; then
    echo "analyse: $Tool is missing: run scripts/setup.sh"
    exit 2
  fi
done

# The sources, as absolute paths the way the compile commands name them.
mapfile -t ALL < <(jq -r '.[].file' "$DB" | sort -u)
SOURCES=()
if [ $# -eq 0 ]; then
  for F in "${ALL[@]}"; do
    case "${F#"$PICTAVO_ROOT"/}" in
      /*|tests/*|bench/*|fuzz/*|build/*) ;;
      *) SOURCES+=("$F") ;;
    esac
  done
else
  for Arg in "$@"; do
    F="$(in_caller_dir "$Arg")"
    if ! grep -qxF -- "$F" <<<"$(printf '%s\n' "${ALL[@]}")"; then
      echo "analyse: $Arg is not a source of the test build (name a source that includes a header)"
      exit 2
    fi
    SOURCES+=("$F")
  done
fi

# The fields of /proc/PID/stat from the state on (state, parent, process group...): the program's name
# before them may hold spaces and parentheses.
process_stat() {
  local Stat
  Stat="$(cat "/proc/$1/stat" 2>/dev/null)" && echo "${Stat##*) }"
}
# The processes that hold the lock on the file given: the kernel shows a lock with each descriptor that
# holds it, and none with one that waits for it.
lock_holders() {
  local Fd
  for Fd in /proc/[0-9]*/fd/*; do
    if [ "$Fd" -ef "$1" ] && grep -qs '^lock:' "${Fd/\/fd\///fdinfo/}"; then
      Fd="${Fd#/proc/}"
      echo "${Fd%%/*}"
    fi
  done | sort -un
}
# Each process that holds the lock on the file given, with its command line, after the words given.
tell_lock_holders() {
  local Pid State
  local -a Args
  for Pid in $(lock_holders "$1"); do
    read -r State _ < <(process_stat "$Pid") || continue
    mapfile -d '' Args 2>/dev/null <"/proc/$Pid/cmdline" || continue
    if [[ $State == [Tt] ]]; then Pid="$Pid (stopped)"; fi
    echo "  $2 process $Pid: ${Args[*]}"
  done
}

mkdir -p "$OUT"
# One run at a time writes to an output folder: a second waits, saying so and for which processes, rather
# than mixing its logs with the first's. The lock is held by the script and the commands it waits for, never
# by the tools, which a run killed outright leaves behind (below).
exec {LOCK}>>"$OUT/.lock"
if ! flock -n "$LOCK"; then
  echo "analyse: another analysis is writing to $OUT: this one waits for it to end"
  tell_lock_holders "$OUT/.lock" "held by"
  flock "$LOCK"
fi
LOGS="$OUT/logs"
INPUTS="$PICTAVO_ROOT/scripts/analysis_inputs.pl"

# The tools run in a process group of their own, which holds the logs folder locked while any of them runs.
# A run stopped by hand (Ctrl+C) or by a signal ends the group before it exits, and a run after one killed
# outright ends what that one left, which would write on into its logs; what they had not finished is never
# kept (keep_result). A process stopped takes the TERM only once continued (strace's child stops itself
# until strace takes it over, and stays so if the TERM ends strace first), so the group is continued after
# it, as a shell does with a job it ends, and both are sent again while any of the group is left.
end_tools() {
  local Group
  while :; do
    for Group in "$@"; do
      kill -TERM -- "-$Group" 2>/dev/null || true
      kill -CONT -- "-$Group" 2>/dev/null || true
    done
    # A bare return in a trap gives the status from before the trap.
    if flock -w 1 "$LOGS" true; then return 0; fi
  done
}
if [ -d "$LOGS" ] && ! flock -n "$LOGS" true; then
  echo "analyse: tools of an analysis that ended without ending them still write to $OUT: this one ends them"
  tell_lock_holders "$LOGS" "ending"
  LEFT=()
  for Pid in $(lock_holders "$LOGS"); do
    if read -r _ _ Group _ < <(process_stat "$Pid"); then LEFT+=("$Group"); fi
  done
  end_tools "${LEFT[@]}"
fi
rm -rf "$LOGS"
mkdir -p "$LOGS/clang-tidy" "$LOGS/cppcheck"

WORKERS=""
stop_workers() {
  if [ -n "$WORKERS" ]; then
    end_tools "$WORKERS"
    wait "$WORKERS" 2>/dev/null || true
    echo "analyse: stopped, with the tools that were running"
  fi
}
trap 'stop_workers; exit 130' INT
trap 'stop_workers; exit 143' TERM
trap 'stop_workers; exit 129' HUP

# Runs a command in the environment the tools get, with its file system calls and the folders it lists
# written to the trace given. What they read is known from the trace alone; of the environment, only PATH,
# whose folders the trace shows them searching, is passed on: variables such as CPATH would change what they
# read unseen.
traced() {
  local Trace=$1
  shift
  env -i PATH="$PATH" strace -f -q --seccomp-bpf -y -x -e trace=%file,getdents,getdents64 -o "$Trace" -- "$@"
}
export -f traced

# The results are kept beside the compiler cache, made with its umask when it has one (as in a cache a group
# shares), else with the caller's. A folder that cannot be read and written, or a tool run that cannot be
# traced, leaves the verdict to the code alone: every source is analysed, and nothing is kept.
open_results() {
  local Dir Mask Probe
  Dir="$(ccache --get-config cache_dir)/pictavo-analysis"
  Mask="$(ccache --get-config umask 2>/dev/null || true)"
  Mask="${Mask:-$(umask)}"
  RESULTS_MODE="$(printf '%o' $((0666 & ~8#$Mask)))"
  RESULTS=""
  if ! (umask "$Mask" && mkdir -p -- "$Dir") 2>/dev/null || [ ! -r "$Dir" ] || [ ! -x "$Dir" ] ||
     ! Probe="$(mktemp "$Dir/tmp.XXXXXX" 2>/dev/null)"; then
    echo "analyse: results are not kept: $Dir cannot be written"
    return
  fi
  rm -f -- "$Probe"
  if ! traced /dev/null true >"$LOGS/strace.log" 2>&1 {LOCK}>&- || [ -s "$LOGS/strace.log" ]; then
    echo "analyse: results are not kept: strace cannot trace here ($(head -n 1 "$LOGS/strace.log"))"
    return
  fi
  RESULTS="$Dir"
}
open_results
# The results last used are kept, up to this many bytes in all.
RESULTS_BYTES=$((1024 * 1024 * 1024))

# The compile commands of the sources analysed.
printf '%s\n' "${SOURCES[@]}" | jq -R . | jq -s . >"$LOGS/sources.json"
jq --slurpfile Sources "$LOGS/sources.json" '[.[] | select(.file as $F | $Sources[0] | index($F))]' "$DB" \
  >"$LOGS/compile_commands.json"

# A finding as path:line:col: check: message, the path relative to the project. clang-tidy's message may
# run over several lines, up to the check's name in brackets; the notes on the path to it are left out.
clang_tidy_findings() {
  awk -v Root="$PICTAVO_ROOT/" '
    function emit(M,   Head, Check) {
      gsub(/[ \t]+/, " ", M)
      sub(/ $/, "", M)
      match(M, /^[^ :][^:]*:[0-9]+:[0-9]+: (warning|error): /)
      Head = substr(M, 1, RLENGTH)
      M = substr(M, RLENGTH + 1)
      sub(/: (warning|error): $/, "", Head)
      if (index(Head, Root) == 1) Head = substr(Head, length(Root) + 1)
      Check = "error"
      if (match(M, / ?\[[^] ]+\]$/)) {
        Check = substr(M, RSTART, RLENGTH)
        sub(/^ ?\[/, "", Check)
        sub(/\]$/, "", Check)
        M = substr(M, 1, RSTART - 1)
      }
      print Head ": " Check ": " M
    }
    /^[^ :][^:]*:[0-9]+:[0-9]+: (warning|error|note): / {
      if (Open) emit(Msg)
      Open = 0
      if ($0 ~ /: note: /) next
      if ($0 ~ /\[[^] ]+\]$/) emit($0); else { Msg = $0; Open = 1 }
      next
    }
    Open { Msg = Msg " " $0; if ($0 ~ /\[[^] ]+\]$/) { emit(Msg); Open = 0 } }
    END { if (Open) emit(Msg) }' "$@"
}
# Sorted by place, each once: a header's finding comes from every source that includes it.
by_place() {
  sort -u | sort -s -t: -k1,1 -k2,2n -k3,3n
}

# LOG becomes the name of TOOL's logs of a source: its path in the project, with / as _.
log_of() {
  local Name="${2#"$PICTAVO_ROOT"/}"
  LOG="$LOGS/$1/${Name//\//_}"
}
# The paths of a tool's output made relative to the project, as the findings are, so that a result kept
# from a clone in another folder reads the same.
ROOT_PATTERN="$(printf '%s/' "$PICTAVO_ROOT" | sed 's/[][\\.*^$|]/\\&/g')"
relative_paths() {
  sed -i "s|$ROOT_PATTERN||g" "$1"
}
# ARGS becomes how TOOL runs over a source whose compile commands alone are in the folder given: a database
# of all the build's sources would make every result depend on each of their commands.
clang_tidy_arguments() {
  ARGS=(clang-tidy-14 -p "$2" --quiet "$1")
}
cppcheck_arguments() {
  ARGS=(cppcheck --project="$2/compile_commands.json" --enable=warning --inline-suppr --quiet
        --template='{file}:{line}:{column}: {id}: {message}')
}
# Whether a run's output is that of a whole run. clang-tidy counts the diagnostics the source raised, shown
# or not ("N warnings generated.", first, as it goes to the unbuffered stderr), whenever there are any, its
# findings after: a source of this project always raises some in the system's headers, and only one that
# raises none at all (its trace shows it was read) gives no output. cppcheck prints its findings alone.
clang_tidy_output_whole() {
  [ ! -s "$1" ] || head -n 1 "$1" | grep -qE '^[0-9]+ warnings? generated\.$'
}
cppcheck_output_whole() {
  ! grep -qvE '^[^:]+:[0-9]+:[0-9]+: [A-Za-z0-9_]+: ' "$1"
}
# Runs the command given in the folder WORK, where nothing else lies: cppcheck reads a std.cfg from its
# working folder before its own. With results kept, the tool's file system calls go to LOG.trace, which
# tells all it read, and looked for in vain.
run_in() {
  local Work=$1
  shift
  if [ -n "$RESULTS" ]; then
    (cd "$Work" && traced "$LOG.trace" "$@")
  else
    (cd "$Work" && exec env -i PATH="$PATH" "$@")
  fi
}
# Keeps a run's output under its key and the inputs it read, each path with its state, when it is all of a
# run that ended by itself with status 0, and nothing it read or looked for changed from when it started to
# when its inputs are taken (analysis_inputs.pl). Else LOG.not-kept says why. A result is written whole under
# a name of its own, then renamed, so that a run beside this one reads all of it or nothing.
keep_result() {
  local Tool=$1 Source=$2 Key=$3 Work=$4 Temp Inputs
  if ! "${Tool//-/_}_output_whole" "$LOG.log"; then
    echo "the output is not that of a whole run" >"$LOG.not-kept"
    return 0
  fi
  Temp="$(mktemp "$RESULTS/tmp.XXXXXX")" || return 0
  if perl "$INPUTS" inputs "$PICTAVO_ROOT" "$Work" "$LOG.stamp" "$Source" "$LOG.trace" >"$Temp" \
       2>"$LOG.not-kept"; then
    Inputs="$(sha256sum <"$Temp" | cut -c1-64)"
    if cat "$LOG.log" >>"$Temp" && chmod "$RESULTS_MODE" "$Temp" && mv -f "$Temp" "$RESULTS/$Tool-$Key-$Inputs"; then
      rm -f "$LOG.not-kept"
      return 0
    fi
  fi
  rm -f "$Temp"
}
# Runs TOOL on a source in a folder of its own, leaving its output and exit status in the logs, and keeps the
# result under KEY if it may be. Each run's output goes to a file of its own (parallel runs would interleave
# their lines), its exit status beside it: clang-tidy ends with a failure on a source it cannot compile, and
# on its own crash. The stamp, made just before the tool starts, dates what it may have read.
analyse_source() {
  local Tool=$1 Source=$2 Key=$3 LOG Work Status=0 ARGS
  log_of "$Tool" "$Source"
  Work="$LOG.work"
  mkdir -p "$Work"
  jq --arg F "$Source" '[.[] | select(.file == $F)]' "$LOGS/compile_commands.json" >"$Work/compile_commands.json"
  "${Tool//-/_}_arguments" "$Source" "$Work"
  : >"$LOG.stamp"
  run_in "$Work" "${ARGS[@]}" >"$LOG.log" 2>&1 || Status=$?
  relative_paths "$LOG.log"
  echo "$Status" >"$LOG.status"
  if [ "$Status" -eq 0 ] && [ -n "$RESULTS" ]; then keep_result "$Tool" "$Source" "$Key" "$Work"; fi
  rm -rf "$Work" "$LOG.trace" "$LOG.stamp"
}
export INPUTS LOGS PICTAVO_ROOT RESULTS RESULTS_MODE ROOT_PATTERN
export -f log_of relative_paths clang_tidy_arguments cppcheck_arguments clang_tidy_output_whole \
  cppcheck_output_whole run_in keep_result analyse_source

# What each tool is, for its key: how it runs here, and the contents of its program and of the libraries it
# loads, which a new build or package revision of any of them changes.
identity_of() {
  local Tool=$1 Program
  Program="$(command -v "$2")"
  declare -f "${Tool//-/_}_arguments" "${Tool//-/_}_output_whole" relative_paths traced
  echo "$Program"
  { realpath -- "$Program"
    { env -i PATH="$PATH" ldd -- "$Program" 2>/dev/null || true; } | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'
  } | LC_ALL=C sort -u | xargs -d '\n' sha256sum
}
# The key of each source for TOOL, as lines of source, tab, key: the tool's identity and the source's
# compile commands. What the tool reads is not in the key: each result kept under it lists that, and holds
# only while all of it does (analysis_inputs.pl).
keys_of() {
  local Identity
  Identity="$(identity_of "$1" "$2" | sha256sum | cut -c1-64)"
  jq -r 'group_by(.file)[] | [.[0].file, tojson] | @tsv' "$LOGS/compile_commands.json" |
    perl "$INPUTS" keys "$PICTAVO_ROOT" "$Identity" >"$LOGS/$1.keys"
}
START=$SECONDS
keys_of clang-tidy clang-tidy-14 &
TIDY_KEYS=$!
keys_of cppcheck cppcheck
wait "$TIDY_KEYS"
KEY_TIME=$((SECONDS - START))

# Runs the jobs listed in the file given (lines of tool, source and key), JOBS at a time, in a process group
# of their own that holds the logs locked and a stopped run ends (end_tools).
run_workers() {
  setsid flock "$LOGS" xargs -r -d '\n' -n 3 -P "$JOBS" bash -c 'analyse_source "$@"' _ <"$1" {LOCK}>&- &
  WORKERS=$!
  wait "$WORKERS" || true
  WORKERS=""
}
# Takes each source's result of TOOL kept under its key whose inputs still hold, and runs TOOL on the others.
# The largest sources, which mostly take longest, go first, so that none is left running alone at the end.
TAKEN=0
ANALYSED=0
take_or_analyse() {
  local Tool=$1 F Key LOG
  local -a Missing=()
  : >"$LOGS/$Tool.used"
  mapfile -t Missing < <(
    LC_ALL=C join -t $'\t' <(printf '%s\n' "${SOURCES[@]}" | LC_ALL=C sort -u) <(LC_ALL=C sort "$LOGS/$Tool.keys") |
      while IFS=$'\t' read -r F Key; do log_of "$Tool" "$F"; printf '%s\t%s\t%s\n' "$F" "$Key" "$LOG"; done |
      if [ -n "$RESULTS" ]; then perl "$INPUTS" take "$PICTAVO_ROOT" "$RESULTS" "$Tool" "$LOGS/$Tool.used"; else cat; fi)
  # The results taken count as used, for which are kept; another user's may not be marked so.
  xargs -r -d '\n' touch -c -- <"$LOGS/$Tool.used" 2>/dev/null || true
  TAKEN=$(wc -l <"$LOGS/$Tool.used")
  ANALYSED=${#Missing[@]}
  echo "analyse: $Tool over ${#SOURCES[@]} sources: $TAKEN taken from the results kept, $ANALYSED analysed," \
       "$JOBS at a time"
  if [ "$ANALYSED" -gt 0 ]; then
    printf '%s\n' "${Missing[@]}" | while IFS=$'\t' read -r F Key _; do
      printf '%s\t%s\t%s\n' "$(stat -c %s -- "$F")" "$F" "$Key"
    done | sort -t$'\t' -k1,1nr | awk -F '\t' -v Tool="$Tool" '{ print Tool; print $2; print $3 }' \
      >"$LOGS/$Tool.jobs"
    run_workers "$LOGS/$Tool.jobs"
  fi
}

START=$SECONDS
take_or_analyse clang-tidy
TIDY_TAKEN=$TAKEN
TIDY_ANALYSED=$ANALYSED
clang_tidy_findings "$LOGS"/clang-tidy/*.log | by_place >"$OUT/clang-tidy.txt"
# A source whose run failed without naming an error in it: the tool itself went wrong there.
TIDY_FAILED=()
for F in "${SOURCES[@]}"; do
  log_of clang-tidy "$F"
  read -r Status <"$LOG.status"
  if [ "$Status" != 0 ] && ! grep -qE ': error: ' "$LOG.log"; then
    TIDY_FAILED+=("$F")
  fi
done
TIDY_TIME=$((SECONDS - START))

START=$SECONDS
take_or_analyse cppcheck
CPPCHECK_TAKEN=$TAKEN
CPPCHECK_ANALYSED=$ANALYSED
cat "$LOGS"/cppcheck/*.log >"$LOGS/cppcheck.log"
grep -E '^[^ :][^:]*:[0-9]+:[0-9]+: [A-Za-z0-9_]+: ' "$LOGS/cppcheck.log" | by_place >"$OUT/cppcheck.txt" ||
  true
CPPCHECK_FAILED=()
for F in "${SOURCES[@]}"; do
  log_of cppcheck "$F"
  read -r Status <"$LOG.status"
  if [ "$Status" != 0 ]; then CPPCHECK_FAILED+=("$F"); fi
done
CPPCHECK_TIME=$((SECONDS - START))
TOTAL_TIME=$((KEY_TIME + TIDY_TIME + CPPCHECK_TIME))

# The results kept beyond the bytes kept go, those last used longest ago first, and so do the files of a
# run that stopped while writing one.
drop_old_results() {
  find "$RESULTS" -maxdepth 1 -name 'tmp.*' -mmin +60 -delete 2>/dev/null || true
  find "$RESULTS" -maxdepth 1 -type f \( -name 'clang-tidy-*' -o -name 'cppcheck-*' \) -printf '%T@ %s %f\n' |
    sort -k1,1nr | awk -v Bytes="$RESULTS_BYTES" '(Sum += $2) > Bytes { print $3 }' |
    (cd "$RESULTS" && xargs -r rm -f -- 2>/dev/null) || true
}
if [ -n "$RESULTS" ]; then drop_old_results; fi

# Totals per check and per top folder.
totals() {
  local Tool=$1 List=$2
  echo "$Tool: $(wc -l <"$List") findings"
  echo "  per check:"
  cut -d: -f4 "$List" | sed 's/^ //' | sort | uniq -c | sort -k1,1nr -k2 | sed 's/^/  /'
  echo "  per folder:"
  cut -d/ -f1 "$List" | sed 's/:.*//' | sort | uniq -c | sort -k1,1nr -k2 | sed 's/^/  /'
}
{
  totals clang-tidy "$OUT/clang-tidy.txt"
  totals cppcheck "$OUT/cppcheck.txt"
  if [ -n "$RESULTS" ]; then
    echo "sources taken from the results kept in $RESULTS, and analysed: clang-tidy $TIDY_TAKEN and" \
         "$TIDY_ANALYSED, cppcheck $CPPCHECK_TAKEN and $CPPCHECK_ANALYSED"
  else
    echo "sources analysed, with no result kept: clang-tidy $TIDY_ANALYSED, cppcheck $CPPCHECK_ANALYSED"
  fi
  echo "time over ${#SOURCES[@]} sources, $JOBS jobs: keys ${KEY_TIME} s, clang-tidy ${TIDY_TIME} s," \
       "cppcheck ${CPPCHECK_TIME} s, in all ${TOTAL_TIME} s"
} >"$OUT/summary.txt"

FAILED=0
if [ -s "$OUT/clang-tidy.txt" ]; then
  echo "clang-tidy findings:"
  cat "$OUT/clang-tidy.txt"
  FAILED=1
fi
for F in "${TIDY_FAILED[@]}"; do
  echo "clang-tidy failed on ${F#"$PICTAVO_ROOT"/}:"
  log_of clang-tidy "$F"
  tail -n 20 "$LOG.log"
  FAILED=1
done
if [ -s "$OUT/cppcheck.txt" ]; then
  echo "cppcheck findings:"
  cat "$OUT/cppcheck.txt"
  FAILED=1
fi
for F in "${CPPCHECK_FAILED[@]}"; do
  log_of cppcheck "$F"
  echo "cppcheck failed on ${F#"$PICTAVO_ROOT"/} (exit status $(cat "$LOG.status")):"
  tail -n 20 "$LOG.log"
  FAILED=1
done
if [ "$FAILED" -ne 0 ]; then cat "$OUT/summary.txt"; fi
echo "analyse: keys ${KEY_TIME} s, clang-tidy ${TIDY_TIME} s, cppcheck ${CPPCHECK_TIME} s," \
     "in all ${TOTAL_TIME} s (findings and the tools' output in $OUT)"
exit "$FAILED"
}
