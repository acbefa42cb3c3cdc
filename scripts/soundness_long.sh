#!/bin/sh
# Long runs of the money soundness suite: many more random sequences, longer
# ones, and many more kills than the CI budget.
#
#   scripts/soundness_long.sh [build-dir]
#
# SOUNDNESS_SEQUENCES (default 3000), SOUNDNESS_LENGTH (default 120),
# SOUNDNESS_KILLS (default 5000), SOUNDNESS_CRASH_OPS (default 60) and
# SOUNDNESS_CRASH_SEED (default: a new one each run) may be set; RC_PARAMS
# passes rapidcheck's own settings (seed=… reproduces a failing sequence).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
ninja -C "$build" test_soundness
export QT_QPA_PLATFORM=offscreen
export SOUNDNESS_SEQUENCES=${SOUNDNESS_SEQUENCES:-3000}
export SOUNDNESS_LENGTH=${SOUNDNESS_LENGTH:-120}
export SOUNDNESS_KILLS=${SOUNDNESS_KILLS:-5000}
export SOUNDNESS_CRASH_OPS=${SOUNDNESS_CRASH_OPS:-60}
export SOUNDNESS_CRASH_SEED=${SOUNDNESS_CRASH_SEED:-$(( $(date +%s) % 100000 + 1 ))}
echo "crash seeds from $SOUNDNESS_CRASH_SEED"
exec "$build/tests/test_soundness" "--gtest_filter=Soundness*.*-Soundness.CrashChild"
