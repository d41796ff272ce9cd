#!/bin/sh
# The whole test suite: installs what is missing, checks the include graph of src/, builds
# the normal and the sanitizer build, and runs every test in both; then the tests with threads
# under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 4)

./scripts/setup-deps.sh

# The folders of src/ in layers; a change that closes an include cycle fails here, first.
echo "== include graph =="
python3 scripts/include_graph.py

# Line tables only: sanitizer reports keep their files and lines, and the three builds need a
# less than half the disk that full debug information takes (a CI machine's disk can be small).
FLAGS="-O2 -g1 -DNDEBUG"

run_build() {
  dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FLAGS" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS")
}

echo "== normal build =="
run_build build/release
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build/asan -DQEL_SANITIZE=ON

# The code with threads under ThreadSanitizer: the module and the test folders that run threads
# (the encryption workers, conversions side by side, several script states of one host), and only
# those tests. The test that counts the process's threads is left out: the sanitizer has one of
# its own.
echo "== ThreadSanitizer build (the tests with threads) =="
cmake -S "$ROOT" -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$FLAGS" -DQEL_TSAN=ON >/dev/null
cmake --build build/tsan -j "$JOBS" --target qel_PDF unit_plugin unit_document unit_image \
  unit_platform
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure \
  -j "$JOBS" --no-tests=error -E 'NoWorkerOutlivesTheDocument' \
  -R '^(ScriptThreads|PageWorkers|PdfEngineParallel|PdfImageTiff\.NoTemporaryFileAndParallelConversions|TiffHandle\.TwoConversionsRunAtOnce)')
echo "all tests passed"
