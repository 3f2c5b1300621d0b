#!/usr/bin/env bash
# Prints the mirror this machine's apt takes a Debian release's main suite
# from: apt-mirror.sh SUITE [APT_ETC_DIR (default /etc/apt)]. Reads both
# formats: one-line entries (sources.list, sources.list.d/*.list) and deb822
# stanzas (sources.list.d/*.sources). Entries of other suites (-security,
# -updates), deb-src only lines and disabled stanzas are passed over. Exits 1
# with one line on stderr when there is none.
set -euo pipefail
SUITE=$1 ETC=${2:-/etc/apt}

one_line() {
  # deb [option=value ...] URI SUITE COMPONENT...
  awk -v suite="$SUITE" '
    { sub(/#.*/, "") }
    $1 != "deb" { next }
    {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
      if ($(i + 1) == suite) { print $i; exit }
    }' "$1"
}

deb822() {
  # Stanzas end at a blank line; fields may come in any order.
  awk -v suite="$SUITE" '
    function flush(  i) {
      if (!found && types ~ /(^| )deb( |$)/ && tolower(enabled) != "no")
        for (i = 1; i <= ns; i++) if (s[i] == suite) { print uri; found = 1 }
      types = ""; uri = ""; enabled = ""; ns = 0
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    { key = tolower($1) }
    key == "types:" { types = ""; for (i = 2; i <= NF; i++) types = types " " $i }
    key == "uris:" { uri = $2 }
    key == "enabled:" { enabled = $2 }
    key == "suites:" { ns = 0; for (i = 2; i <= NF; i++) s[++ns] = $i }
    END { flush() }' "$1"
}

for f in "$ETC/sources.list" "$ETC"/sources.list.d/*.list "$ETC"/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  case "$f" in
  *.sources) mirror=$(deb822 "$f") ;;
  *) mirror=$(one_line "$f") ;;
  esac
  if [ -n "$mirror" ]; then
    echo "$mirror"
    exit 0
  fi
done
echo "apt-mirror: no 'deb' entry for Debian's '$SUITE' in $ETC/sources.list or $ETC/sources.list.d/: add one, then run this again" >&2
exit 1
