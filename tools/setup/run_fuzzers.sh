#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a few seconds each, from its corpus under fuzz/corpus/.
set -euo pipefail
dir=$1; seconds=${2:-10}
src=$(cd "$(dirname "$0")/../.." && pwd)
shopt -s nullglob
status=0
for f in "$dir"/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f"); name=${name#fuzz_}
  corpus=$(mktemp -d)
  [ -d "$src/fuzz/corpus/$name" ] && cp -r "$src/fuzz/corpus/$name/." "$corpus/"
  echo "fuzz: $name for ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1; then
    tail -n 40 "$corpus.log"; status=1
  fi
  rm -rf "$corpus" "$corpus.log"
done
exit $status
