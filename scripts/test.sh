#!/usr/bin/env bash
# Builds Lumivale with warnings as errors, runs every test, then fuzzes the package reader
# under ASan and UBSan for a bounded time (FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumivale_install_deps

jobs="$(nproc)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVALE_WERROR=ON
cmake --build build-test -j"$jobs"
log=build-test/ctest.log
(cd build-test && ctest --output-on-failure -j"$jobs") | tee "$log"

echo "== fuzzing the package reader for ${FUZZ_SECONDS:-60} s"
cmake -S . -B build-fuzz -DLUMIVALE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$jobs"
corpus=build-fuzz/corpus
rm -rf "$corpus" && mkdir -p "$corpus"
build-fuzz/bin/package_reader_seeds "$corpus"
build-fuzz/bin/package_reader_fuzzer "$corpus" -max_total_time="${FUZZ_SECONDS:-60}" \
    -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 > build-fuzz/fuzz.log 2>&1 ||
    { tail -n 60 build-fuzz/fuzz.log; echo "the fuzzer found a fault"; exit 1; }
grep -E '^(Done|stat::)' build-fuzz/fuzz.log

# The feed parser, fuzzed the same way (same sanitizers and time budget).
echo "== fuzzing the feed parser for ${FUZZ_SECONDS:-60} s"
feeds=build-fuzz/feed-corpus
rm -rf "$feeds" && mkdir -p "$feeds"
build-fuzz/bin/feed_parser_seeds "$feeds"
build-fuzz/bin/feed_parser_fuzzer "$feeds" -dict=tests/fuzz/feed.dict \
    -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=1024 -timeout=10 -print_final_stats=1 \
    > build-fuzz/feed-fuzz.log 2>&1 ||
    { tail -n 60 build-fuzz/feed-fuzz.log; echo "the feed fuzzer found a fault"; exit 1; }
grep -E '^(Done|stat::)' build-fuzz/feed-fuzz.log

# The summary line last: the tests that ran, and the fuzzer as one more.
total=$(sed -n 's/.* tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
echo "$((total + 1)) passed, 0 failed"
