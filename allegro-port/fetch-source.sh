#!/usr/bin/env bash
# Fetches Debian's own source of the game library (Allegro 4.4.3.1) and
# unpacks it, with the patches given, into OUT/src: fetch-source.sh OUT
# [PATCH...]. Shared by the Windows and the web builds, which both compile
# the library from it. The upstream tarball comes through a private apt
# directory in OUT/apt (the machine's apt setup stays as it is), from the
# mirror the machine's own apt sources name for bookworm, and is checked
# against the checksum in the source package's description (.dsc).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
shift

VERSION=4.4.3.1
ORIG=allegro4.4_$VERSION.orig.tar.gz
APT=$OUT/apt
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$OUT/download"

have=$(sha256sum "$OUT/download/$ORIG" 2>/dev/null | cut -d' ' -f1 || true)
want=$(awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3=="'$ORIG'"{print $1}' \
  "$OUT"/download/allegro4.4_*.dsc 2>/dev/null || true)
# Fetched once: a tarball that matches its .dsc is not fetched again.
if [ -z "$want" ] || [ "$want" != "$have" ]; then
  SUITE=bookworm
  mirror=$("$ROOT/allegro-port/apt-mirror.sh" "$SUITE")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $SUITE main" \
    > "$APT/sources.list"
  apt_private=(-o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::lists="$APT/lists" -o Dir::Cache="$APT/cache" -o APT::Get::List-Cleanup=0)
  apt-get "${apt_private[@]}" -qq update
  # Only the upstream tarball is needed; Debian's own patches are for its
  # Linux build, so a missing Debian tarball is no failure.
  (cd "$OUT/download" && apt-get "${apt_private[@]}" -qq source --download-only allegro4.4 \
    2>"$OUT/download/apt.log" || true)
  want=$(awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3=="'$ORIG'"{print $1}' \
    "$OUT"/download/allegro4.4_*.dsc 2>/dev/null || true)
  have=$(sha256sum "$OUT/download/$ORIG" 2>/dev/null | cut -d' ' -f1)
  if [ -z "$want" ] || [ "$want" != "$have" ]; then
    echo "fetch-source: $ORIG missing or not the one the .dsc names" >&2
    cat "$OUT/download/apt.log" >&2
    exit 1
  fi
fi

rm -rf "$OUT/src"
mkdir -p "$OUT/src"
tar -xzf "$OUT/download/$ORIG" -C "$OUT/src" --strip-components=1
for p in "$@"; do
  patch -d "$OUT/src" -p1 --quiet < "$p"
done
