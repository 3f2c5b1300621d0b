#!/usr/bin/env bash
# Builds the game library for Windows (static, MinGW-w64) from Debian's own
# source package, once: the result stays in $1 (default build/windows-allegro)
# and a later run returns at once while $1/install/lib/liballeg.a exists and
# was built with the same patches.
# Our patches in tools/windows/patches/ are applied first.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:-$ROOT/build/windows-allegro}
PREFIX=$OUT/install
# The build is redone when our patch set changes.
PATCHES_SUM=$(cat "$ROOT"/tools/windows/patches/*.patch | sha256sum | cut -d' ' -f1)
[ -f "$PREFIX/lib/liballeg.a" ] && [ "$(cat "$PREFIX/patches.sha256" 2>/dev/null)" = "$PATCHES_SUM" ] &&
  exit 0

VERSION=4.4.3.1
ORIG=allegro4.4_$VERSION.orig.tar.gz
APT=$OUT/apt
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$OUT/download"

# A deb-src entry in a private apt directory: the machine's apt setup stays
# as it is. The mirror is the one the machine already uses.
SUITE=bookworm
mirror=$("$ROOT/tools/windows/apt-mirror.sh" "$SUITE")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $SUITE main" \
  > "$APT/sources.list"
apt_private=(-o Dir::Etc::sourcelist="$APT/sources.list" -o Dir::Etc::sourceparts=-
  -o Dir::State::lists="$APT/lists" -o Dir::Cache="$APT/cache" -o APT::Get::List-Cleanup=0)
apt-get "${apt_private[@]}" -qq update
# Only the upstream tarball is needed; Debian's own patches are for its Linux
# build, so a missing Debian tarball is no failure. The tarball is checked
# against the checksum in the source package's description (.dsc) instead.
(cd "$OUT/download" && apt-get "${apt_private[@]}" -qq source --download-only allegro4.4 2>"$OUT/download/apt.log" ||
  true)
want=$(awk '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3=="'$ORIG'"{print $1}' \
  "$OUT"/download/allegro4.4_*.dsc 2>/dev/null || true)
have=$(sha256sum "$OUT/download/$ORIG" 2>/dev/null | cut -d' ' -f1)
if [ -z "$want" ] || [ "$want" != "$have" ]; then
  echo "build-allegro: $ORIG missing or not the one the .dsc names" >&2
  cat "$OUT/download/apt.log" >&2
  exit 1
fi

rm -rf "$OUT/src" "$OUT/build"
mkdir -p "$OUT/src"
tar -xzf "$OUT/download/$ORIG" -C "$OUT/src" --strip-components=1
for p in "$ROOT"/tools/windows/patches/*.patch; do
  patch -d "$OUT/src" -p1 --quiet < "$p"
done

# Only the core library: no add-ons, examples, tools, tests or docs.
cmake -S "$OUT/src" -B "$OUT/build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSHARED=OFF \
  -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
  -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF >/dev/null
# The library's own warnings are not ours to mend: its log is shown only
# when the build fails.
if ! cmake --build "$OUT/build" -j "$(nproc)" >"$OUT/build.log" 2>&1; then
  tail -n 40 "$OUT/build.log" >&2
  exit 1
fi
cmake --install "$OUT/build" >/dev/null
echo "$PATCHES_SUM" > "$PREFIX/patches.sha256"
