# Sourced by the scripts: a shared compiler cache keyed on paths relative to the source root,
# so a clone in another folder still hits it.
PICTAVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$PICTAVO_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Build and test jobs; set JOBS to share the machine.
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
