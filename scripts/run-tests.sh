#!/usr/bin/env bash
# Runs the whole test suite of one build folder and prints a summary of the
# test cases (the runner's line counts processes: each test executable runs
# in a few shards). Servers the tests need are started by their fixtures on
# loopback and stopped when the process ends.
set -euo pipefail
BUILD=${1:-build}
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export QT_QPA_PLATFORM=offscreen
# Sanitizer builds: stack traces for UBSan, leak detection on (the default),
# and a hang inside one fuzz input is reported by the replayer.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cd "$BUILD"
rm -rf test-results
status=0
ctest --output-on-failure --timeout 3000 -j "$(nproc)" || status=$?
python3 "$HERE/test-summary.py" test-results || true
exit "$status"
