#!/usr/bin/env bash
# Fuzzes every parser (fuzz/<name>_fuzz.cpp) with AddressSanitizer and UBSan.
#
#   scripts/fuzz.sh [--ci]              a short run per target (the test command's budget)
#   scripts/fuzz.sh --long [seconds]    a long run per target (default 600 s); its corpus
#                                       grows in build-fuzz/fuzz-work/ from run to run
#   scripts/fuzz.sh ... name ...        only the named targets (fixed_receipt, settings_ini …)
#
# Builds into build-fuzz with clang and libFuzzer; where those are missing the
# targets link a seeded mutation driver instead and run the same way. Every run
# starts from fuzz/corpus/<name>/ with -seed=1. Fails on any crash, sanitizer
# report, timeout or broken property; the input is kept in build-fuzz/fuzz-artifacts/
# (replay it: build-fuzz/fuzz/<name>_fuzz <file>).
# Environment: HELAN_FUZZ_SECONDS (per target), HELAN_FUZZ_BUILD (build folder),
# HELAN_FUZZ_ENGINE=standalone (the mutation driver even where clang is present).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=ci
seconds=${HELAN_FUZZ_SECONDS:-20}
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) mode=ci ;;
    --long)
      mode=long
      seconds=${HELAN_FUZZ_SECONDS:-600}
      if [ $# -gt 1 ] && [[ "$2" =~ ^[0-9]+$ ]]; then seconds=$2; shift; fi
      ;;
    -h|--help) awk 'NR > 1 && /^#/ { print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
all_targets=()
for source in fuzz/*_fuzz.cpp; do
  name=${source#fuzz/}
  all_targets+=("${name%_fuzz.cpp}")
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

build=${HELAN_FUZZ_BUILD:-build-fuzz}
# A build folder cannot change its compiler in place; only a folder of fuzz
# builds is ever removed.
drop_fuzz_build() {
  if grep -q '^HELAN_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    rm -rf "$build"
  elif [ -e "$build/CMakeCache.txt" ]; then
    echo "fuzz: $build is not a fuzz build folder; name another with HELAN_FUZZ_BUILD" >&2
    exit 1
  fi
}
compiler=()
engine=standalone
if [ "${HELAN_FUZZ_ENGINE:-}" != standalone ] && command -v clang++ >/dev/null && command -v clang >/dev/null; then
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/p.cpp"
  if clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
    engine=libfuzzer
    # Named only for a new build folder: naming it again would make CMake start afresh.
    if ! grep -q 'CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt" 2>/dev/null; then
      drop_fuzz_build
      compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fi
  fi
  rm -rf "$probe"
fi
if [ "$engine" = standalone ]; then
  echo "fuzz: the seeded mutation driver runs (clang with libFuzzer is missing, or HELAN_FUZZ_ENGINE=standalone)"
  # A build folder made by clang cannot switch compilers in place.
  grep -q 'CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt" 2>/dev/null && drop_fuzz_build
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler[@]}" \
  -DHELAN_FUZZ=ON -DHELAN_TESTS=OFF -DHELAN_BENCH=OFF >/dev/null
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
build_start=$(date +%s)
if ! ninja -C "$build" -j2 $(printf '%s_fuzz ' "${targets[@]}") >"$artifacts/build.log" 2>&1; then
  tail -60 "$artifacts/build.log"
  echo "fuzz: the build failed"
  exit 1
fi
echo "fuzz: built in $(( $(date +%s) - build_start )) s (engine: $engine)"

# Sanitizer reports end the run; the stack names the fault.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:abort_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Qt's own warnings about odd input (a bad codec byte, an invalid date) are noise here.
export QT_LOGGING_RULES="*.warning=false"

failed=()
summary=()
total_runs=0
run_start=$(date +%s)
for name in "${targets[@]}"; do
  binary="$build/fuzz/${name}_fuzz"
  work="$build/fuzz-work/$name"
  if [ "$mode" = ci ] || [ ! -d "$work" ]; then
    rm -rf "$work"
    mkdir -p "$work"
    [ ! -d fuzz/corpus/"$name" ] || cp -R fuzz/corpus/"$name"/. "$work"/
    # The shipped layout and templates are seeds too, as they are now.
    case "$name" in
      fixed_receipt) cp resources/PrintFormat/*.piv "$work"/ ;;
      report_template) cp resources/PrintFormat/*.html "$work"/ ;;
    esac
  fi
  rm -f "$artifacts/$name"-* # what an earlier run kept
  log="$artifacts/$name.log"
  set +e
  "$binary" -seed=1 -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" >"$log" 2>&1
  status=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  runs=${runs:-0}
  total_runs=$((total_runs + runs))
  if [ $status -ne 0 ] || grep -q -e 'ERROR: AddressSanitizer' -e 'runtime error:' -e 'ERROR: libFuzzer' "$log"; then
    failed+=("$name")
    summary+=("$(printf '%-16s %10s executions  FAILED (exit %d, log %s)' "$name" "$runs" "$status" "$log")")
    echo "---- $name ----"
    grep -v -e '^#[0-9]' -e '^INFO:' "$log" | tail -60
  else
    summary+=("$(printf '%-16s %10s executions  ok' "$name" "$runs")")
  fi
done

echo "fuzz: $engine, ${seconds} s per target, seed 1, $(( $(date +%s) - run_start )) s in all"
printf '  %s\n' "${summary[@]}"
echo "  total: $total_runs executions, ${#failed[@]} failing"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
