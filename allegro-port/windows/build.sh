#!/usr/bin/env bash
# Builds the game library for Windows (static, MinGW-w64) from Debian's own
# source package, once: the result stays in $1 (default build/windows-allegro)
# and a later run returns at once while $1/install/lib/liballeg.a exists and
# was built with the same patches.
# Our patches in patches/ are applied first.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:-$ROOT/build/windows-allegro}
PREFIX=$OUT/install
# The build is redone when our patch set changes.
PATCHES_SUM=$(cat "$ROOT"/allegro-port/windows/patches/*.patch | sha256sum | cut -d' ' -f1)
[ -f "$PREFIX/lib/liballeg.a" ] && [ "$(cat "$PREFIX/patches.sha256" 2>/dev/null)" = "$PATCHES_SUM" ] &&
  exit 0

# Debian's source with our patches, in $OUT/src.
"$ROOT/allegro-port/fetch-source.sh" "$OUT" "$ROOT"/allegro-port/windows/patches/*.patch
rm -rf "$OUT/build"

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
