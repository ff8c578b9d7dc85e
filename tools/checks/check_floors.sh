#!/usr/bin/env bash
# Checks the include rule of the source tree: a file includes only its own floor and the floors below it.
# A folder that must call a higher floor does so through its one door file, listed below.
# Usage: check_floors.sh [source root]. Prints each offending include and exits 1 if there is any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

# Floors from the ground up; folders on one line share a floor and may include each other.
floor_of() {
  case "$1" in
    platform) echo 0 ;;
    core) echo 1 ;;
    audio | input) echo 2 ;;
    render) echo 3 ;;
    world | navigation) echo 4 ;;
    view) echo 5 ;;
    interface) echo 6 ;;
    campaign) echo 7 ;;
    multiplayer) echo 8 ;;
    game) echo 9 ;;
    *) echo "" ;;
  esac
}

# The door files: the only files of their folder that include the floors above it.
doors=" world/world_links.cpp render/render_inputs.cpp view/view_links.cpp interface/interface_links.cpp "

status=0
while IFS= read -r file; do
  top=${file%%/*}
  own=$(floor_of "$top")
  [ -n "$own" ] || continue
  case "$doors" in *" $file "*) continue ;; esac
  while IFS=: read -r line inc; do
    target=${inc#*\"}
    target=${target%%\"*}
    ttop=${target%%/*}
    [ "$ttop" != "$target" ] || continue
    tfloor=$(floor_of "$ttop")
    [ -n "$tfloor" ] || continue
    if ((tfloor > own)); then
      echo "$file:$line: includes $target from a higher floor"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/^\([0-9]*\):.*#[[:space:]]*include[[:space:]]*/\1:/')
done < <(find platform core audio input render world navigation view interface campaign multiplayer game \
           -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)

# The platform layer is the only place that knows SDL.
while IFS=: read -r file line _; do
  echo "$file:$line: includes SDL outside the platform layer"
  status=1
done < <(grep -rn --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' \
           core audio input render world navigation view interface campaign multiplayer game 2>/dev/null || true)

if ((status == 0)); then echo "floors: every include keeps to its floor, and only the platform layer knows SDL"; fi
exit $status
