#!/usr/bin/env bash
# Adds up what the test runs printed into one closing line.
dir=${1:-build}
passed=0; failed=0
for f in "$dir"/test-summary-*.log; do
  [ -f "$f" ] || continue
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -n 1)
  [ -n "$line" ] || continue
  f_=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  t_=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t_ - f_)); failed=$((failed + f_))
done
echo "tests: $passed passed, $failed failed"
