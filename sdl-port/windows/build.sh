#!/usr/bin/env bash
# Builds SDL2 for Windows (static, MinGW-w64) from Debian's own source
# package, once: the result stays in $1 (default build/windows-sdl) and a
# later run returns at once while $1/install/lib/libSDL2.a exists and was
# built with the same patches and options.
# Only the game-controller subsystem and what it stands on: joysticks
# (XInput, DirectInput, raw input, HIDAPI and the virtual joystick),
# events, threads, timers and the loading of Windows' own DLLs; no video,
# audio, rendering, haptics or SDL_main. Our patches in patches/ are
# applied first.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
OUT=${1:-$ROOT/build/windows-sdl}
PREFIX=$OUT/install
LEFT_OUT=(VIDEO AUDIO RENDER HAPTIC POWER SENSOR FILESYSTEM FILE LOCALE MISC)
OPTIONS=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF)
for subsystem in "${LEFT_OUT[@]}"; do OPTIONS+=("-DSDL_$subsystem=OFF"); done
# The build is redone when our patches or options change.
INPUTS_SUM=$({ cat "$ROOT"/sdl-port/windows/patches/*.patch; echo "${OPTIONS[*]}"; } |
  sha256sum | cut -d' ' -f1)
[ -f "$PREFIX/lib/libSDL2.a" ] && [ "$(cat "$PREFIX/inputs.sha256" 2>/dev/null)" = "$INPUTS_SUM" ] &&
  exit 0

# Debian's source with our patches, in $OUT/src.
"$ROOT/sdl-port/fetch-source.sh" "$OUT" "$ROOT"/sdl-port/windows/patches/*.patch
rm -rf "$OUT/build" "$PREFIX"

cmake -S "$OUT/src" -B "$OUT/build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "${OPTIONS[@]}" >"$OUT/configure.log"
# The library's own warnings are not ours to mend: its log is shown only
# when the build fails.
if ! cmake --build "$OUT/build" -j "$(nproc)" >"$OUT/build.log" 2>&1; then
  tail -n 40 "$OUT/build.log" >&2
  exit 1
fi
cmake --install "$OUT/build" >/dev/null
echo "$INPUTS_SUM" > "$PREFIX/inputs.sha256"
