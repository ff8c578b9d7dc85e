#!/usr/bin/env bash
# Runs tools/setup/setup.sh in a copy of the repository layout, with stand-ins for dpkg-query, apt-get,
# sudo, id, node and npm alone on PATH (next to the few basic tools the script uses). The stand-ins log
# their arguments; each case checks exactly what was asked of apt-get and npm, the exit status and the
# one line on standard error of a failure.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
basics=(awk cmp cp dirname env grep mkdir sed)
failures=0
count=0

# Writes the stand-ins of one case into $dir/bin (and $dir/avail: commands that apt-get brings).
make_stand_ins() {
  local dir=$1 bin=$1/bin log=$1/log
  mkdir -p "$bin" "$log" "$dir/avail/nodejs" "$dir/avail/npm"
  touch "$log/dpkg-query" "$log/apt-get" "$log/sudo" "$log/npm"
  for t in "${basics[@]}"; do ln -s "$(command -v "$t")" "$bin/$t"; done

  cat >"$bin/dpkg-query" <<EOF
#!$BASH
# Answers like dpkg-query -W: a line per package known to dpkg, an error for the others, exit 1 if any.
printf '%s\n' "\$*" >>"$log/dpkg-query"
[ "\$1" = -W ] && [ "\$2" = '-f=\${Package} \${db:Status-Status}\n' ] ||
  { echo "dpkg-query stand-in: unexpected arguments: \$1 \$2" >&2; exit 2; }
shift 2
declare -A state=()
for kv in $dpkg; do state[\${kv%%=*}]=\${kv#*=}; done
rc=0
for p; do
  s=\${state[\$p]:-installed}
  if [ "\$s" = unknown ]; then echo "dpkg-query: no packages found matching \$p" >&2; rc=1
  else printf '%s %s\n' "\$p" "\$s"; fi
done
exit \$rc
EOF

  cat >"$bin/apt-get" <<EOF
#!$BASH
printf '%s\n' "\$*" >>"$log/apt-get"
[ "\${DEBIAN_FRONTEND:-}" = noninteractive ] || { echo "E: would ask questions (DEBIAN_FRONTEND unset)" >&2; exit 100; }
case "\$1:$apt_fail" in
  update:update)
    echo "W: Problem unlinking the file /var/cache/apt/pkgcache.bin" >&2
    echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'" >&2
    echo "E: Some index files failed to download. They have been ignored, or old ones used instead." >&2
    exit 100 ;;
  install:install)
    echo "Reading package lists..."
    echo "E: Unable to locate package \${!#}" >&2
    exit 100 ;;
  install:*)
    for p; do [ ! -d "$dir/avail/\$p" ] || cp "$dir/avail/\$p/"* "$bin/"; done ;;
esac
exit 0
EOF

  cat >"$dir/avail/npm/npm" <<EOF
#!$BASH
printf '%s: %s\n' "\$PWD" "\$*" >>"$log/npm"
if [ "$npm_fail" = yes ]; then
  echo "npm ERR! code E404" >&2
  echo "npm ERR! 404 Not Found - GET https://registry.npmjs.org/world-atlas" >&2
  echo "npm ERR! " >&2
  exit 1
fi
mkdir -p node_modules
EOF
  printf '#!%s\nexit 0\n' "$BASH" >"$dir/avail/nodejs/node"
  printf '#!%s\n[ "$1" = -u ] && echo %s\n' "$BASH" "$uid" >"$bin/id"
  printf '#!%s\nprintf "%%s\\n" "$*" >>"%s"\nexec "$@"\n' "$BASH" "$log/sudo" >"$bin/sudo"
  chmod +x "$bin/dpkg-query" "$bin/apt-get" "$bin/id" "$bin/sudo" "$dir"/avail/*/*
  cp "$dir/avail/nodejs/node" "$dir/avail/npm/npm" "$bin/"
  for c in $absent; do rm -f "$bin/$c"; done
}

indent() { sed 's/^/    /' <<<"${1:-(nothing)}"; }

# run_case NAME KEY=VALUE...: the keys and their defaults are set below; expect_install is the exact
# list given to apt-get install ("" = apt-get is not run at all); expect_err is a pattern for the whole
# of standard error ("" = nothing on it).
run_case() {
  local name=$1
  shift
  local dpkg="" absent="" uid=0 apt_fail=none npm_fail=no lock=none \
    expect_rc=0 expect_install="" expect_npm=no expect_err=""
  local kv
  for kv; do
    case ${kv%%=*} in
      dpkg | absent | uid | apt_fail | npm_fail | lock | expect_rc | expect_install | expect_npm | expect_err) ;;
      *) echo "setup_test: case \"$name\" has an unknown key: $kv" >&2; exit 2 ;;
    esac
    local "$kv"
  done
  # A command that is absent comes with a package unknown to dpkg.
  [[ " $absent " != *" node "* ]] || dpkg="nodejs=unknown $dpkg"
  [[ " $absent " != *" npm "* ]] || dpkg="npm=unknown $dpkg"
  count=$((count + 1))
  local dir=$work/$count repo=$work/$count/repo
  mkdir -p "$repo/tools/setup"
  cp "$src/tools/setup/setup.sh" "$repo/tools/setup/"
  case $lock in
    new) echo '{"lockfileVersion": 3}' >"$repo/tools/package-lock.json" ;;
    changed)
      echo '{"lockfileVersion": 3}' >"$repo/tools/package-lock.json"
      mkdir -p "$repo/tools/node_modules" && echo '{}' >"$repo/tools/node_modules/.telvaro-lock" ;;
    current)
      echo '{"lockfileVersion": 3}' >"$repo/tools/package-lock.json"
      mkdir -p "$repo/tools/node_modules" && cp "$repo/tools/package-lock.json" "$repo/tools/node_modules/.telvaro-lock" ;;
  esac
  make_stand_ins "$dir"

  local rc=0
  env -i PATH="$dir/bin" HOME="$dir" "$BASH" "$repo/tools/setup/setup.sh" >"$dir/out" 2>"$dir/err" || rc=$?

  local problems=() log=$dir/log
  [ "$rc" -eq "$expect_rc" ] || problems+=("exit status $rc, expected $expect_rc")
  local want_apt=""
  if [ -n "$expect_install" ]; then
    want_apt="update -qq"
    [ "$apt_fail" = update ] || want_apt+=$'\n'"install -y -qq --no-install-recommends $expect_install"
  fi
  local got_apt; got_apt=$(<"$log/apt-get")
  [ "$got_apt" = "$want_apt" ] ||
    problems+=("apt-get was asked:"$'\n'"$(indent "$got_apt")"$'\n'"expected:"$'\n'"$(indent "$want_apt")")
  local calls; calls=$(wc -l <"$log/dpkg-query")
  [[ " $absent " == *" dpkg-query "* ]] || [ "$calls" -eq 1 ] || problems+=("dpkg-query ran $calls times, expected once")
  local via_sudo; via_sudo=$(wc -l <"$log/sudo")
  if [ "$uid" -eq 0 ]; then
    [ "$via_sudo" -eq 0 ] || problems+=("sudo used as root: $(<"$log/sudo")")
  else
    [ "$via_sudo" -eq "$(wc -l <"$log/apt-get")" ] || problems+=("not every apt-get call went through sudo")
  fi
  local want_npm=""
  [ "$expect_npm" = no ] || want_npm="$repo/tools: ci --no-audit --no-fund --loglevel=error"
  [ "$(<"$log/npm")" = "$want_npm" ] || problems+=("npm was asked: $(<"$log/npm"), expected: ${want_npm:-(nothing)}")
  if [ "$expect_npm" = yes ] && [ "$rc" -eq 0 ]; then
    cmp -s "$repo/tools/package-lock.json" "$repo/tools/node_modules/.telvaro-lock" ||
      problems+=("the lock stamp was not written after npm ci")
  fi
  # shellcheck disable=SC2053 # expect_err is a pattern
  [[ "$(<"$dir/err")" == $expect_err ]] ||
    problems+=("standard error was:"$'\n'"$(indent "$(<"$dir/err")")"$'\n'"expected:"$'\n'"$(indent "$expect_err")")

  if ((${#problems[@]})); then
    failures=$((failures + 1))
    echo "FAIL: $name"
    printf '%s\n' "${problems[@]}" | sed 's/^/  /'
    echo "  standard output of setup.sh:"
    indent "$(<"$dir/out")" | sed 's/^/  /'
  else
    echo "ok: $name"
  fi
}

run_case "everything installed: nothing asked"
run_case "a package unknown to dpkg is installed" dpkg="sox=unknown" expect_install="sox"
run_case "removed with its config files kept counts as missing" dpkg="xvfb=config-files" expect_install="xvfb"
run_case "several missing, installed ones left alone, in list order" \
  dpkg="sox=unknown g++=unknown cmake=half-installed make=not-installed clang=installed" \
  expect_install="g++ cmake make sox"
run_case "node and npm missing: both asked for" absent="node npm" expect_install="nodejs npm"
# node or npm from outside Debian's packages: the command counts, not what dpkg knows.
run_case "only npm missing: nodejs not asked for" absent="npm" dpkg="nodejs=unknown" expect_install="npm"
run_case "only node missing: npm not asked for" absent="node" dpkg="npm=unknown" expect_install="nodejs"
run_case "fresh machine: packages, then npm ci with the npm just installed" \
  dpkg="g++=unknown" absent="node npm" lock=new expect_install="g++ nodejs npm" expect_npm=yes
run_case "not root: apt-get through sudo" uid=1000 dpkg="sox=unknown" expect_install="sox"
run_case "not root, nothing missing: no sudo needed" uid=1000 absent="sudo"
run_case "not root and no sudo: refused" uid=1000 absent="sudo" dpkg="sox=unknown" expect_rc=1 \
  expect_err="setup: not root and sudo not found: run this as root to install sox"
run_case "apt-get install fails: its message, its exit status" dpkg="sox=unknown" apt_fail=install \
  expect_rc=100 expect_install="sox" \
  expect_err="setup: apt-get install sox failed (exit 100): E: Unable to locate package sox"
run_case "apt-get update fails: its error lines on one line" dpkg="sox=unknown" apt_fail=update \
  expect_rc=100 expect_install="sox" \
  expect_err="setup: apt-get update failed (exit 100): E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease  Temporary failure resolving 'deb.debian.org'; E: Some index files failed to download. They have been ignored, or old ones used instead."
run_case "no dpkg-query: refused" absent="dpkg-query" expect_rc=1 \
  expect_err="setup: dpkg-query not found: this set-up installs Debian packages (needs: g++ clang cmake * fonts-dejavu-core)"
run_case "no apt-get: refused with what to install" absent="apt-get" dpkg="sox=unknown" expect_rc=1 \
  expect_err="setup: apt-get not found: install by hand: sox"
run_case "npm ci on a first run" lock=new expect_npm=yes
run_case "npm ci when the lock changed" lock=changed expect_npm=yes
run_case "npm ci skipped when the lock is current" lock=current
run_case "npm ci fails: its message, its exit status" lock=new npm_fail=yes expect_rc=1 expect_npm=yes \
  expect_err="setup: npm ci in tools/ failed (exit 1): npm ERR! code E404; npm ERR! 404 Not Found - GET https://registry.npmjs.org/world-atlas"

echo "setup script: $((count - failures)) of $count cases ok"
((failures == 0))
