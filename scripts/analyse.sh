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
    *) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

DB="build/test/compile_commands.json"
if [ ! -f "$DB" ]; then
  echo "analyse: $DB is missing: run \`cmake --preset test\` first"
  exit 2
fi
for Tool in clang-tidy-14 cppcheck jq; do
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

mkdir -p "$OUT"
LOGS="$OUT/logs"
rm -rf "$LOGS"
mkdir -p "$LOGS/clang-tidy"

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

START=$SECONDS
echo "analyse: clang-tidy over ${#SOURCES[@]} sources, $JOBS at a time"
# Each source's output goes to a file of its own (parallel runs would interleave their lines), its exit
# status beside it: clang-tidy ends with a failure on a source it cannot compile, and on its own crash.
tidy_log() {
  printf '%s' "$LOGS/clang-tidy/$(printf %s "${1#"$PICTAVO_ROOT"/}" | tr / _)"
}
export LOGS PICTAVO_ROOT
export -f tidy_log
# The largest sources, which mostly take longest, go first, so that none is left running alone at the end.
stat -c '%s %n' -- "${SOURCES[@]}" | sort -k1,1nr | cut -d' ' -f2- |
  xargs -d '\n' -P "$JOBS" -I {} bash -c '
    Log="$(tidy_log "$1")"
    Status=0
    clang-tidy-14 -p build/test --quiet "$1" >"$Log.log" 2>&1 || Status=$?
    echo "$Status" >"$Log.status"' _ {}
clang_tidy_findings "$LOGS"/clang-tidy/*.log | by_place >"$OUT/clang-tidy.txt"
# A source whose run failed without naming an error in it: the tool itself went wrong there.
TIDY_FAILED=()
for F in "${SOURCES[@]}"; do
  Log="$(tidy_log "$F")"
  if [ "$(cat "$Log.status")" != 0 ] && ! grep -qE ': error: ' "$Log.log"; then
    TIDY_FAILED+=("$F")
  fi
done
TIDY_TIME=$((SECONDS - START))

START=$SECONDS
echo "analyse: cppcheck over ${#SOURCES[@]} sources, $JOBS at a time"
# cppcheck takes each source's include folders and definitions from its compile command.
printf '%s\n' "${SOURCES[@]}" | jq -R . | jq -s . >"$LOGS/sources.json"
jq --slurpfile Sources "$LOGS/sources.json" '[.[] | select(.file as $F | $Sources[0] | index($F))]' "$DB" \
  >"$LOGS/compile_commands.json"
CPPCHECK_STATUS=0
cppcheck --project="$LOGS/compile_commands.json" --enable=warning --inline-suppr --quiet -j "$JOBS" \
  --template='{file}:{line}:{column}: {id}: {message}' >"$LOGS/cppcheck.log" 2>&1 || CPPCHECK_STATUS=$?
grep -E '^[^ :][^:]*:[0-9]+:[0-9]+: [A-Za-z0-9_]+: ' "$LOGS/cppcheck.log" | sed "s|^$PICTAVO_ROOT/||" |
  by_place >"$OUT/cppcheck.txt" || true
CPPCHECK_TIME=$((SECONDS - START))
TOTAL_TIME=$((TIDY_TIME + CPPCHECK_TIME))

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
  echo "time over ${#SOURCES[@]} sources, $JOBS jobs: clang-tidy ${TIDY_TIME} s, cppcheck ${CPPCHECK_TIME} s," \
       "in all ${TOTAL_TIME} s"
} >"$OUT/summary.txt"

FAILED=0
if [ -s "$OUT/clang-tidy.txt" ]; then
  echo "clang-tidy findings:"
  cat "$OUT/clang-tidy.txt"
  FAILED=1
fi
for F in "${TIDY_FAILED[@]}"; do
  echo "clang-tidy failed on ${F#"$PICTAVO_ROOT"/}:"
  tail -n 20 "$(tidy_log "$F").log"
  FAILED=1
done
if [ -s "$OUT/cppcheck.txt" ]; then
  echo "cppcheck findings:"
  cat "$OUT/cppcheck.txt"
  FAILED=1
fi
if [ "$CPPCHECK_STATUS" -ne 0 ]; then
  echo "cppcheck failed (exit status $CPPCHECK_STATUS):"
  tail -n 20 "$LOGS/cppcheck.log"
  FAILED=1
fi
if [ "$FAILED" -ne 0 ]; then cat "$OUT/summary.txt"; fi
echo "analyse: clang-tidy ${TIDY_TIME} s, cppcheck ${CPPCHECK_TIME} s, in all ${TOTAL_TIME} s" \
     "(findings and the tools' output in $OUT)"
exit "$FAILED"
