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
# `ccache --get-config cache_dir`), keyed by everything the tool reads: the source's compile command and
# the contents of every file it includes (comments and all, as the silencing comments are read), the tool's
# version and options, and the .clang-tidy files. A source whose key is found is not analysed again; its
# kept output, findings and all, is reported as if it had been. Only a run that ended normally is kept, so
# a tool that failed or crashed runs again next time. The 10,000 results last used are kept; to empty them:
#   rm -rf "$(ccache --get-config cache_dir)/pictavo-analysis"
# shellcheck disable=SC2317 # The functions that analyse a source run in the shells xargs starts.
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
for Tool in clang-tidy-14 clang-scan-deps-14 cppcheck jq perl ccache; do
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
mkdir -p "$LOGS/clang-tidy" "$LOGS/cppcheck" "$LOGS/keys"
RESULTS="$(ccache --get-config cache_dir)/pictavo-analysis"
mkdir -p "$RESULTS"
# The results last used are kept, up to this many; each source has one of each tool's.
RESULTS_KEPT=10000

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

# LOG becomes the name of TOOL's logs of a source: its path in the project, with / as _ (as the take_kept
# below names them).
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
# Each run's output goes to a file of its own (parallel runs would interleave their lines), its exit status
# beside it: clang-tidy ends with a failure on a source it cannot compile, and on its own crash.
run_clang_tidy() {
  clang-tidy-14 -p build/test --quiet "$1" >"$2" 2>&1
}
# cppcheck takes the source's include folders and definitions from its compile commands, given alone.
run_cppcheck() {
  jq --arg F "$1" '[.[] | select(.file == $F)]' "$LOGS/compile_commands.json" >"$2.json"
  cppcheck --project="$2.json" --enable=warning --inline-suppr --quiet \
    --template='{file}:{line}:{column}: {id}: {message}' >"$2" 2>&1
}
# A result is written whole under a name of its own, then renamed: a run beside this one reads either
# nothing or all of it.
keep_result() {
  local Temp
  Temp="$(mktemp "$RESULTS/tmp.XXXXXX")" || return 0
  if cp "$1" "$Temp" && chmod a+r "$Temp" && mv -f "$Temp" "$2"; then return 0; fi
  rm -f "$Temp"
}
# Runs TOOL on a source, leaving its output and exit status in the logs; a run that ended normally is kept
# under KEY (- for none).
analyse_source() {
  local Tool=$1 Source=$2 Key=$3 LOG Status=0
  log_of "$Tool" "$Source"
  "run_${Tool//-/_}" "$Source" "$LOG.log" || Status=$?
  relative_paths "$LOG.log"
  echo "$Status" >"$LOG.status"
  if [ "$Status" -eq 0 ] && [ "$Key" != - ]; then keep_result "$LOG.log" "$RESULTS/$Tool-$Key"; fi
}
export LOGS PICTAVO_ROOT ROOT_PATTERN RESULTS
export -f log_of relative_paths run_clang_tidy run_cppcheck keep_result analyse_source

# The key of each source: a hash of its compile commands (with the project's folder named alike in every
# clone) and of the path and contents of every file it includes, as clang's dependency scanner lists them:
# a header's change, even to a comment, changes the key of every source that includes it. A source whose
# files cannot all be listed or read has no key, and is analysed.
START=$SECONDS
KEYS="$LOGS/keys"
# The tools' versions, asked beside the scan, as each takes a while to start.
clang-tidy-14 --version >"$KEYS/clang-tidy.version" 2>&1 &
clang-scan-deps-14 --version >"$KEYS/clang-scan-deps.version" 2>&1 &
cppcheck --version >"$KEYS/cppcheck.version" 2>&1 &
clang-scan-deps-14 -compilation-database="$LOGS/compile_commands.json" -j "$JOBS" -format=experimental-full \
  >"$KEYS/deps.json" 2>"$KEYS/deps.log" || true
jq -r '."translation-units"[]? | ."input-file" as $F | ."file-deps"[] | [$F, .] | @tsv' "$KEYS/deps.json" \
  >"$KEYS/deps.tsv" 2>>"$KEYS/deps.log" || true
jq -r '[."translation-units"[]? | ."input-file"] | group_by(.)[] | [.[0], length] | @tsv' "$KEYS/deps.json" \
  >"$KEYS/units.tsv" 2>>"$KEYS/deps.log" || true
cut -f2 "$KEYS/deps.tsv" | LC_ALL=C sort -u | xargs -r -d '\n' -n 100 -P "$JOBS" sha256sum \
  >"$KEYS/hashes.txt" 2>>"$KEYS/deps.log" || true
# A source's compile commands as the words the tools see, each quoted, with the project's folder in them
# named <root>: a clone whose folder name the commands quote reads as any other.
jq -j '.[] | .file, "\u0000", .directory, "\u0000",
            (if .arguments then .arguments | map(@sh) | join(" ") else .command end), "\u0000"' \
   "$LOGS/compile_commands.json" |
  perl -0 -MText::ParseWords -e '
    my $Root = shift;
    my (%Entries, %Commands);
    while (defined(my $File = <STDIN>)) {
      my ($Directory, $Command) = (scalar <STDIN>, scalar <STDIN>);
      chomp($File, $Directory, $Command);
      my @Words = shellwords($Command);
      # A command that cannot be read counts as no entry, which leaves its source without a key.
      next unless @Words;
      my @Quoted = map {
        my $Word = s/\Q$Root\E/<root>/gr;
        $Word =~ s/(["\\])/\\$1/g;
        $Word =~ s/\t/\\t/g;
        $Word =~ s/\n/\\n/g;
        "\"$Word\"" } ($Directory, @Words);
      $Commands{$File} .= ($Entries{$File}++ ? " ; " : "") . join(" ", @Quoted);
    }
    print "$_\t$Entries{$_}\t$Commands{$_}\n" for sort keys %Entries;' "$PICTAVO_ROOT" >"$KEYS/commands.tsv"
# Each source's key material goes to a file of its own (logs/keys/N.txt, to see why a source ran again):
# its compile commands, then each file it includes, sorted, by its path and its hash.
awk -F '\t' -v Root="$PICTAVO_ROOT/" '
  function relative(P) { return index(P, Root) == 1 ? substr(P, length(Root) + 1) : P }
  FILENAME ~ /hashes.txt$/ { Hash[substr($0, 67)] = substr($0, 1, 64); next }
  FILENAME ~ /units.tsv$/ { Units[$1] = $2; next }
  FILENAME ~ /commands.tsv$/ { Entries[$1] = $2; next }
  ($1 in Entries) && Units[$1] == Entries[$1] {
    if ($2 in Hash) print $1 "\t" relative($2) " " Hash[$2]; else print $1 "\t"
  }' "$KEYS/hashes.txt" "$KEYS/units.tsv" "$KEYS/commands.tsv" "$KEYS/deps.tsv" | LC_ALL=C sort -u |
  awk -F '\t' -v Keys="$KEYS" '
    FILENAME ~ /commands.tsv$/ { Command[$1] = $3; next }
    $2 == "" { Unread[$1] = 1; next }
    $1 != Last {
      if (Last != "") close(Keys "/" N ".txt")
      Last = $1; N++; Name[$1] = N
      print Command[$1] >(Keys "/" N ".txt")
    }
    { print $2 >(Keys "/" N ".txt") }
    END { for (F in Name) if (!(F in Unread)) print Keys "/" Name[F] ".txt\t" F }' \
    "$KEYS/commands.tsv" - >"$KEYS/materials.tsv"
declare -A SOURCE_KEY=()
if [ -s "$KEYS/materials.tsv" ]; then
  while IFS=$'\t' read -r Hash Source; do
    SOURCE_KEY[$Source]=$Hash
  done < <(paste <(cut -f1 "$KEYS/materials.tsv" | xargs -d '\n' sha256sum | cut -c1-64) \
                 <(cut -f2 "$KEYS/materials.tsv"))
fi
wait
# What else each tool reads, or what makes it read differently: how it is run, its version, that of the
# dependency scanner, and for clang-tidy every .clang-tidy of the project.
TIDY_CONFIG="$(
  { declare -f run_clang_tidy relative_paths
    cat "$KEYS/clang-tidy.version" "$KEYS/clang-scan-deps.version"
    find . -path ./build -prune -o -name .clang-tidy -print | LC_ALL=C sort |
      while read -r F; do echo "$F"; cat "$F"; done
  } | sha256sum | cut -c1-64)"
CPPCHECK_CONFIG="$(
  { declare -f run_cppcheck relative_paths
    cat "$KEYS/cppcheck.version" "$KEYS/clang-scan-deps.version"
  } | sha256sum | cut -c1-64)"
KEY_TIME=$((SECONDS - START))

# Copies the results of TOOL kept under the keys given (lines of source, tab, key) to the sources' logs,
# each with the exit status 0 it was kept with, in one process, as a rerun takes most sources so. Prints the
# lines of the results gone meanwhile (a run beside this one let them go), and lists those taken in USED.
take_kept() {
  awk -F '\t' -v Tool="$1" -v Logs="$LOGS" -v Results="$RESULTS" -v Root="$PICTAVO_ROOT/" -v Used="$2" '
    {
      Name = index($1, Root) == 1 ? substr($1, length(Root) + 1) : $1
      gsub(/\//, "_", Name)
      Log = Logs "/" Tool "/" Name
      Kept = Results "/" Tool "-" $2
      if ((Read = (getline Line <Kept)) < 0) { print; next }
      printf "" >(Log ".log")
      while (Read > 0) { print Line >(Log ".log"); Read = getline Line <Kept }
      close(Kept)
      close(Log ".log")
      print 0 >(Log ".status")
      close(Log ".status")
      print Kept >Used
    }'
}
# Takes each source's result of TOOL kept under its key, and runs TOOL on the others, JOBS at a time.
# The largest sources, which mostly take longest, go first, so that none is left running alone at the end.
TAKEN=0
ANALYSED=0
take_or_analyse() {
  local Tool=$1 Config=$2 F Key Line
  local -a Kept=() Missing=() MissingFiles=()
  for F in "${SOURCES[@]}"; do
    Key=-
    if [ -n "${SOURCE_KEY[$F]-}" ]; then Key="$Config-${SOURCE_KEY[$F]}"; fi
    if [ "$Key" != - ] && [ -f "$RESULTS/$Tool-$Key" ]; then
      Kept+=("$F"$'\t'"$Key")
    else
      Missing+=("$F"$'\t'"$Key")
    fi
  done
  : >"$LOGS/$Tool.used"
  if [ ${#Kept[@]} -gt 0 ]; then
    while IFS= read -r Line; do
      Missing+=("$Line")
    done < <(printf '%s\n' "${Kept[@]}" | take_kept "$Tool" "$LOGS/$Tool.used")
  fi
  # The results taken count as used, for which are kept.
  xargs -r -d '\n' touch -c -- <"$LOGS/$Tool.used"
  TAKEN=$(wc -l <"$LOGS/$Tool.used")
  ANALYSED=${#Missing[@]}
  echo "analyse: $Tool over ${#SOURCES[@]} sources: $TAKEN taken from the results kept, $ANALYSED analysed," \
       "$JOBS at a time"
  if [ "$ANALYSED" -gt 0 ]; then
    for Line in "${Missing[@]}"; do MissingFiles+=("${Line%%$'\t'*}"); done
    paste <(stat -c %s -- "${MissingFiles[@]}") <(printf '%s\n' "${Missing[@]}") | sort -t$'\t' -k1,1nr |
      awk -F '\t' -v Tool="$Tool" '{ print Tool; print $2; print $3 }' |
      xargs -d '\n' -n 3 -P "$JOBS" bash -c 'analyse_source "$@"' _
  fi
}

START=$SECONDS
take_or_analyse clang-tidy "$TIDY_CONFIG"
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
take_or_analyse cppcheck "$CPPCHECK_CONFIG"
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

# The results kept beyond the number kept go, those last used longest ago first, and so do the files of
# a run that stopped while writing one.
find "$RESULTS" -maxdepth 1 -name 'tmp.*' -mmin +60 -delete 2>/dev/null || true
find "$RESULTS" -maxdepth 1 -type f \( -name 'clang-tidy-*' -o -name 'cppcheck-*' \) -printf '%T@ %f\n' |
  sort -k1,1nr | tail -n +$((RESULTS_KEPT + 1)) | cut -d' ' -f2- |
  (cd "$RESULTS" && xargs -r -d '\n' rm -f --)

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
  echo "sources taken from the results kept in $RESULTS, and analysed: clang-tidy $TIDY_TAKEN and" \
       "$TIDY_ANALYSED, cppcheck $CPPCHECK_TAKEN and $CPPCHECK_ANALYSED"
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
