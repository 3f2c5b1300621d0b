# Installs what the Windows build needs, where missing, builds the game
# library for Windows once (build-allegro.sh) and the four games' .exe files
# in build/windows. Sourced by ./package-windows and ./check; with
# WITH_TESTS=1 it also installs Wine, which the tests run the games under.
# Sets WINDOWS_BUILD_DIR.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-$ROOT/build/windows}
ALLEGRO_WINDOWS_DIR=$ROOT/build/windows-allegro
# librsvg2-bin and icoutils render each program's icon, binutils-mingw-w64's
# windres compiles its resources, nsis makes the installer and dos2unix
# gives the text files Windows' line ends.
WINDOWS_PACKAGES="cmake make patch g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 librsvg2-bin icoutils nsis dos2unix"
# Wine draws DirectDraw windows through OpenGL (Mesa's software renderer
# under Xvfb); without it Wine falls back to a path that loses what the
# games write straight to the screen.
[ "${WITH_TESTS:-0}" = 1 ] && WINDOWS_PACKAGES="$WINDOWS_PACKAGES wine wine64 libgl1 libgl1-mesa-dri"
# The tests under Wine: a window manager in the test's X server, tools that
# find, click and close windows through it, and ones that read them back.
[ "${WITH_TESTS:-0}" = 1 ] && WINDOWS_PACKAGES="$WINDOWS_PACKAGES openbox xdotool wmctrl x11-utils imagemagick netpbm"

source "$ROOT/tools/install-missing.sh"
# shellcheck disable=SC2086
install_missing $WINDOWS_PACKAGES

"$ROOT/tools/windows/build-allegro.sh" "$ALLEGRO_WINDOWS_DIR"
cmake -S "$ROOT" -B "$WINDOWS_BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DARCADE_TESTS=OFF \
  -DALLEGRO_WINDOWS_PREFIX="$ALLEGRO_WINDOWS_DIR/install" >/dev/null
cmake --build "$WINDOWS_BUILD_DIR" -j "$(nproc)" >&2
