# Sourced by the scripts: a shared compiler cache keyed on paths relative to the source root,
# so a clone in another folder still hits it.
PICTAVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$PICTAVO_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Build and test jobs; set JOBS to share the machine.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Waits up to ten seconds until the command holds; gives up early once the process PID has ended.
wait_until() {
  local pid=$1
  shift
  for _ in $(seq 100); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
