#!/usr/bin/env bash
# Measures what CI does on the smallest machine the project may be given: a
# fresh clone of HEAD, packages already installed, an empty compiler cache,
# the build and the suite of `make test` (what .ci/run calls) on CPUS
# (default the first two cores, so nproc says 2). Prints the minutes of each
# phase; the run must stay green and within 45 minutes in all.
#
#   scripts/ci-time.sh [CPUS]        e.g. scripts/ci-time.sh 0-7
set -euo pipefail
CPUS=${1:-0,1}
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vd-ci-time.XXXXXX")
LOG="$WORK.log"
trap 'rm -rf "$WORK"' EXIT
git clone -q "$SRC" "$WORK/src"
git -C "$WORK/src" checkout -q "$(git -C "$SRC" rev-parse HEAD)"
mkdir -p "$WORK/ccache"
export CCACHE_DIR="$WORK/ccache"
cd "$WORK/src"
run() { taskset -c "$CPUS" "$@"; }
echo "ci-time: $(git log -1 --format='%h %s'), cpus $CPUS, nproc $(run nproc), log in $LOG"
: > "$LOG"
declare -a names=() mins=()
phase() {
  local name=$1; shift
  local t0=$SECONDS status=0
  run "$@" >> "$LOG" 2>&1 || status=$?
  local dt=$((SECONDS - t0))
  names+=("$name"); mins+=("$(awk -v s="$dt" 'BEGIN{printf "%.1f", s/60}')")
  printf 'ci-time: %-10s %6.1f min%s\n' "$name" "$(awk -v s="$dt" 'BEGIN{print s/60}')" \
    "$([ $status -eq 0 ] || echo "  (failed: $status)")"
  if [ $status -ne 0 ]; then
    tail -n 60 "$LOG"
    exit $status
  fi
}
T0=$SECONDS
phase packages make deps
phase configure make build-asan/build.ninja
phase compile make test-build
VD_SLOWEST=20 phase tests make test-run
sed -n '/^slowest test cases:/,/^[^ ]/p' "$LOG" | head -n 21
grep -E '^(test cases:|skipped:|[0-9]+% tests passed)' "$LOG" || true
# The compile's own timings, for finding what grew (ninja -t-style log).
cp build-asan/.ninja_log "$LOG.ninja_log" 2>/dev/null || true
printf 'ci-time: total      %6.1f min\n' "$(awk -v s="$((SECONDS - T0))" 'BEGIN{print s/60}')"
