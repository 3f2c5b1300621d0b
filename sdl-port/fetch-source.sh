#!/usr/bin/env bash
# Fetches Debian's own source of SDL2 (libsdl2 2.26.5) and unpacks it, with
# the patches given, into OUT/src: fetch-source.sh OUT [PATCH...]. The
# upstream tarball comes through a private apt directory in OUT/apt (the
# machine's apt setup stays as it is), from the mirror the machine's own apt
# sources name for bookworm, and is checked against the checksum in the
# source package's description (.dsc).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=$(mkdir -p "$1" && cd "$1" && pwd)
shift

PACKAGE=libsdl2
VERSION=2.26.5+dfsg
SUITE=bookworm
DOWNLOAD=$OUT/download
APT=$OUT/apt
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$DOWNLOAD"

# The upstream tarball (whatever its compression) and whether it matches
# the checksum its .dsc gives; empty when either is missing.
checked_tarball() {
  local dsc tarball want have
  dsc=$(ls "$DOWNLOAD/${PACKAGE}_${VERSION}"-*.dsc 2>/dev/null | head -n 1) || true
  [ -n "$dsc" ] || return 0
  read -r want tarball < <(awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0}
    s && $3 ~ /\.orig\.tar\./{print $1, $3}' "$dsc")
  [ -n "${tarball:-}" ] && [ -f "$DOWNLOAD/$tarball" ] || return 0
  have=$(sha256sum "$DOWNLOAD/$tarball" | cut -d' ' -f1)
  [ "$want" = "$have" ] && echo "$DOWNLOAD/$tarball"
  return 0
}

# Fetched once: a tarball that matches its .dsc is not fetched again.
tarball=$(checked_tarball)
if [ -z "$tarball" ]; then
  mirror=$("$ROOT/allegro-port/apt-mirror.sh" "$SUITE")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $SUITE main" \
    > "$APT/sources.list"
  apt_private=(-o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts=-
    -o Dir::State::lists="$APT/lists" -o Dir::Cache="$APT/cache" -o APT::Get::List-Cleanup=0)
  apt-get "${apt_private[@]}" -qq update
  # Only the upstream tarball is needed; Debian's own patches are for its
  # Linux build, so a missing Debian tarball is no failure.
  (cd "$DOWNLOAD" && apt-get "${apt_private[@]}" -qq source --download-only "$PACKAGE=${VERSION}-1" \
    2>"$DOWNLOAD/apt.log" || true)
  tarball=$(checked_tarball)
  if [ -z "$tarball" ]; then
    echo "fetch-source: ${PACKAGE}'s upstream tarball missing or not the one its .dsc names" >&2
    cat "$DOWNLOAD/apt.log" >&2
    exit 1
  fi
fi

rm -rf "$OUT/src"
mkdir -p "$OUT/src"
tar -xf "$tarball" -C "$OUT/src" --strip-components=1
for p in "$@"; do
  patch -d "$OUT/src" -p1 --quiet < "$p"
done
