#!/usr/bin/env bash
# Runs every libFuzzer target in a folder for a few seconds each, from its seed corpus under
# fuzz/corpus/, several at once. A target that finds a crash prints its log and fails the run.
set -euo pipefail
dir=$(cd "$1" && pwd); seconds=${2:-10}
src=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 1 ] || jobs=1
shopt -s nullglob
targets=()
for f in "$dir"/fuzz_*; do [ -x "$f" ] && targets+=("$f"); done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets in $dir"; exit 0; }

run_one() {
  local f=$1 seconds=$2 src=$3
  local name; name=$(basename "$f"); name=${name#fuzz_}
  local work; work=$(mktemp -d)
  mkdir -p "$work/corpus"
  [ -d "$src/fuzz/corpus/$name" ] && cp -r "$src/fuzz/corpus/$name/." "$work/corpus/"
  if (cd "$work" && "$f" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=0 "$work/corpus" >"$work/log" 2>&1); then
    echo "fuzz: $name ran ${seconds}s, no failure"
    rm -rf "$work"
  else
    echo "fuzz: $name FAILED"; tail -n 40 "$work/log"; rm -rf "$work"; return 1
  fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$src"
