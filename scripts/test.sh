#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# builds the program and the benchmarks as a release, and runs every test; then builds the threaded
# tests with ThreadSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# Every tool a test needs (Xvfb, MediaInfo, sox, ffmpeg) was installed above: a test that finds
# one missing fails and names it instead of skipping (a skip would count as a pass).
export VELMORA_REQUIRE_TOOLS=1

echo "== Build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=address,undefined -DVELMORA_WERROR=ON -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build build-asan -j "$jobs"

echo "== Build (Release, with the benchmarks and without the tests)"
# The optimiser finds warnings a debug build never shows; this is also the build users make.
# The tests are built with the sanitizers above and run below.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=ON >/dev/null
cmake --build build-release -j "$jobs"

echo "== Tests"
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600

echo "== Build (ThreadSanitizer, threaded tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=thread -DVELMORA_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target tsan_tests

echo "== Threaded tests (ThreadSanitizer)"
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan --timeout 600 --no-tests=ignore
