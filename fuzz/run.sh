#!/bin/sh
# Builds the fuzz targets with clang and runs each for a while on a scratch copy of its seeds:
#   ./fuzz/run.sh [seconds per target, default 60] [target name ...]
# Findings (crash-*, timeout-*, oom-*, leak-*) land in build/fuzz/findings/. Every target runs
# even when an earlier one found something; the script fails when any did.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_PER_TARGET=${1:-60}
[ $# -gt 0 ] && shift
CXX=clang++ cmake -S fuzz -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc 2>/dev/null || echo 4)"
mkdir -p build/fuzz/findings
failed=""
for target in build/fuzz/*_fuzzer; do
  base=$(basename "$target" _fuzzer)
  if [ $# -gt 0 ]; then
    case " $* " in *" $base "*) ;; *) continue ;; esac
  fi
  name=$(echo "$base" | sed 's/\([a-z]\)\([A-Z]\)/\1_\2/g' | tr 'A-Z' 'a-z')
  # Absolute paths: a target may work in a folder of its own.
  work=$ROOT/build/fuzz/corpus/$name
  mkdir -p "$work"
  cp fuzz/corpus/"$name"/* "$work"/
  echo "== $base: $SECONDS_PER_TARGET s"
  if ! "$target" -max_total_time="$SECONDS_PER_TARGET" -timeout=25 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$ROOT"/build/fuzz/findings/"$base"- "$work" \
      >"$ROOT"/build/fuzz/"$base".log 2>&1; then
    failed="$failed $base"
    tail -n 60 build/fuzz/"$base".log >&2
  else
    grep -E '^stat::number_of_executed_units|^Done' build/fuzz/"$base".log || true
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz findings in:$failed (see build/fuzz/findings/ and build/fuzz/*.log)" >&2
  exit 1
fi
echo "no fuzz findings"
