#!/usr/bin/env bash
# Builds Lumivale with warnings as errors, runs every test, then fuzzes the package reader and
# the feed parser under ASan and UBSan, each for a bounded time (FUZZ_SECONDS, default 60). The
# last line counts the tests as ctest reports them, each fuzz run as one more: "N passed, M failed, K skipped".
# Under CI=true, where scripts/deps.sh has installed every program the tests use, a skipped
# test fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumivale_install_deps

jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVALE_WERROR=ON
cmake --build build-test -j"$jobs"
log=build-test/ctest.log
junit=build-test/ctest.xml
rm -f "$junit"
# Every test has a time limit (its own TIMEOUT property, else this one): a hung test fails.
set +e
(cd build-test && ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs" \
    --resource-spec-file ../tests/resources.json \
    --output-junit ctest.xml) 2>&1 | tee "$log"
ctest_status=${PIPESTATUS[0]}
set -e

# One count from the head of ctest's JUnit report, whose attributes stand on lines of their own:
# <testsuite ... tests="N" failures="M" disabled="D" skipped="K" ...>.
count() {
    sed -n '1,/^[[:space:]]*>/p' "$junit" | tr '\n\t' '  ' |
        sed -n "s/.*<testsuite .* $1=\"\([0-9]*\)\".*/\1/p"
}
total=0 failed=0 skipped=0 disabled=0
if [ -s "$junit" ]; then
    total=$(count tests) failed=$(count failures) skipped=$(count skipped)
    disabled=$(count disabled)
fi
if [ -z "$total" ] || [ -z "$failed" ] || [ -z "$skipped" ] || [ -z "$disabled" ]; then
    echo "the counts could not be read from $junit"
    total=0 failed=1 skipped=0 disabled=0
fi
skipped=$((skipped + disabled))
passed=$((total - failed - skipped))
if [ "$ctest_status" -ne 0 ] && [ "$failed" -eq 0 ]; then
    failed=1  # ctest failed without a failing test: no tests, or a run that broke off
fi

# A fuzz target runs from a fresh corpus of its seeds; a fault it finds fails the run.
fuzz_passed=0 fuzz_failed=0
fuzz() {
    local fuzzer=$1 seeds=$2 corpus="build-fuzz/corpus-$1" log="build-fuzz/$1.log"
    shift 2  # the rest are options of the fuzzer (a dictionary)
    echo "== fuzzing with $fuzzer for ${FUZZ_SECONDS:-60} s"
    rm -rf "$corpus" && mkdir -p "$corpus"
    "build-fuzz/bin/$seeds" "$corpus"
    if "build-fuzz/bin/$fuzzer" "$corpus" "$@" -max_total_time="${FUZZ_SECONDS:-60}" \
        -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 > "$log" 2>&1; then
        grep -E '^(Done|stat::)' "$log"
        fuzz_passed=$((fuzz_passed + 1))
    else
        tail -n 60 "$log"
        echo "$fuzzer found a fault"
        fuzz_failed=$((fuzz_failed + 1))
    fi
}
cmake -S . -B build-fuzz -DLUMIVALE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
fuzz package_reader_fuzzer package_reader_seeds
fuzz feed_parser_fuzzer feed_parser_seeds -dict=tests/fuzz/feed.dict

status=0
if [ "${CI:-}" = true ] && [ "$skipped" -gt 0 ]; then
    echo "under CI every test must run: $skipped skipped (see \"The following tests did not run\")"
    status=1
fi
[ "$failed" -eq 0 ] && [ "$fuzz_failed" -eq 0 ] || status=1
# The summary line last.
echo "$((passed + fuzz_passed)) passed, $((failed + fuzz_failed)) failed, $skipped skipped"
exit "$status"
