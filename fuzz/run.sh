#!/bin/sh
# Builds the fuzz targets with clang and runs each for a while on a scratch copy of its seeds:
#   ./fuzz/run.sh [seconds per target, default 60]
# Findings (crash-*, timeout-*, oom-*) land in build/fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
CXX=clang++ cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc 2>/dev/null || echo 4)"
mkdir -p build/fuzz/findings
for target in build/fuzz/*_fuzzer; do
  name=$(basename "$target" _fuzzer | sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' | tr 'A-Z' 'a-z')
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/
  "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/findings/ "$work"
done
