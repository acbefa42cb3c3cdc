#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j2 "$@"
# Then the parsers under the fuzzer, a short seeded run (not when only some tests were asked for).
[ $# -gt 0 ] || scripts/fuzz.sh --ci
