#!/usr/bin/env bash
# The mirror the Windows and web builds fetch the library's source from is
# read from the machine's apt sources, in both formats; with none, one line
# and status 1.
set -uo pipefail
SCRIPT=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fails=0

# case NAME EXPECTED(empty: none) then files as PATH=CONTENT pairs.
check() {
  local name=$1 want=$2
  shift 2
  local etc=$WORK/$name
  mkdir -p "$etc/sources.list.d"
  while [ $# -gt 0 ]; do
    printf '%s\n' "${1#*=}" > "$etc/${1%%=*}"
    shift
  done
  local got err status
  got=$("$SCRIPT" bookworm "$etc" 2>"$WORK/err")
  status=$?
  err=$(cat "$WORK/err")
  if [ -n "$want" ]; then
    [ $status = 0 ] && [ "$got" = "$want" ] && [ -z "$err" ] && return
    echo "FAIL $name: status $status, got '$got', wanted '$want'; stderr: $err"
  else
    [ $status = 1 ] && [ -z "$got" ] && [ "$(wc -l <<<"$err")" = 1 ] && [[ $err == *bookworm* ]] &&
      return
    echo "FAIL $name: status $status, got '$got', stderr: $err"
  fi
  fails=$((fails + 1))
}

M=http://mirror.example/debian
S=http://security.example/debian-security

check deb822 "$M" "sources.list.d/debian.sources=Types: deb
URIs: $S
Suites: bookworm-security
Components: main

Types: deb
URIs: $M
Suites: bookworm bookworm-updates
Components: main"
check deb822-fields-in-any-order-with-comments "$M" "sources.list.d/d.sources=# the archive
Suites: bookworm
Components: main contrib
uris: $M
Types: deb-src deb"
check deb822-disabled-and-src-only "" "sources.list.d/d.sources=Types: deb
URIs: $M
Suites: bookworm
Enabled: no

Types: deb-src
URIs: $M
Suites: bookworm"
check one-line "$M" "sources.list=# deb http://old.example/debian bookworm main
deb-src $M bookworm main
deb $S bookworm-security main
deb $M bookworm main"
check one-line-with-options "$M" "sources.list.d/x.list=deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] $M bookworm main"
check one-line-before-deb822 "$M" "sources.list=deb $M bookworm main" \
  "sources.list.d/other.sources=Types: deb
URIs: http://other.example/debian
Suites: bookworm"
check other-release-only "" "sources.list=deb $M trixie main"
check nothing ""

[ $fails = 0 ] && echo "apt mirror: all cases pass"
exit $((fails > 0))
