#!/usr/bin/env bash
# Builds the game library for the web (static, Emscripten) from
# Debian's own source package, once: the result stays in $1 (default
# build/web-allegro) and a later run returns at once while it was built from
# the same patches and web drivers. Our patches in patches/ are applied
# first, and the drivers are added to it: src/web/ and the platform header
# in include/allegro/platform/ where the library keeps its own (C for the
# library), allegro-web.js for the page.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:-$ROOT/build/web-allegro}
PREFIX=$OUT/install
HERE=$ROOT/allegro-port/web
source "$HERE/emscripten-env.sh"

INPUTS_SUM=$(cat "$HERE"/patches/*.patch "$HERE"/src/web/* "$HERE"/include/allegro/platform/* \
  "$HERE/allegro-web.js" "$HERE/build.sh" | sha256sum | cut -d' ' -f1)
[ -f "$PREFIX/lib/liballeg.a" ] && [ "$(cat "$PREFIX/inputs.sha256" 2>/dev/null)" = "$INPUTS_SUM" ] &&
  exit 0

"$ROOT/allegro-port/fetch-source.sh" "$OUT" "$HERE"/patches/*.patch
cp -r "$HERE/src/." "$OUT/src/src/"
cp "$HERE"/include/allegro/platform/*.h "$OUT/src/include/allegro/platform/"

# Only the core library, with no X11, sound or modules: the web layer is
# its platform. No threads: the game runs on the page's own thread, and the
# web layer runs its timers and takes its input there. Optimised for size,
# and as bitcode (-flto) so that the games' link drops what they never
# call. The build type's own -O3 would come after them: it is left out.
FLAGS="-Oz -flto"
rm -rf "$OUT/build"
emcmake cmake -S "$OUT/src" -B "$OUT/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSHARED=OFF -DCMAKE_C_FLAGS="$FLAGS" \
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG \
  -DWANT_X11=OFF -DWANT_OSS=OFF -DWANT_ALSA=OFF -DWANT_JACK=OFF -DWANT_SGIAUDIO=OFF \
  -DWANT_MODULES=OFF -DRT_LIBRARY=c \
  -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
  -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
  >"$OUT/configure.log" 2>&1 || { tail -n 40 "$OUT/configure.log" >&2; exit 1; }
# The library's own warnings are not ours to mend: its log is shown only
# when the build fails.
if ! cmake --build "$OUT/build" -j "$(nproc)" --target allegro >"$OUT/build.log" 2>&1; then
  tail -n 40 "$OUT/build.log" >&2
  exit 1
fi
mkdir -p "$PREFIX/lib" "$PREFIX/share"
rm -rf "$PREFIX/include"
cp -r "$OUT/src/include" "$PREFIX/include"
cp -r "$OUT/build/include/." "$PREFIX/include/"
cp "$OUT"/build/lib/liballeg.a "$PREFIX/lib/"
cp "$HERE/allegro-web.js" "$PREFIX/share/"
echo "$INPUTS_SUM" > "$PREFIX/inputs.sha256"
