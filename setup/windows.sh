# shellcheck shell=bash
# What the Windows build needs, and the build itself, as functions for
# ./package-windows and ./check. Sourcing this file defines them and sets
# nothing else.
source "$(dirname "${BASH_SOURCE[0]}")/install-missing.sh"

# windows_packages build|tests: the packages the Windows build needs (librsvg2-bin
# and icoutils render each program's icon, binutils-mingw-w64's windres
# compiles its resources, nsis makes the installer and dos2unix gives the
# text files Windows' line ends), or those and Wine and what its tests use.
windows_packages() {
  local packages="cmake make patch g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 librsvg2-bin icoutils nsis dos2unix"
  case $1 in build) ;; tests) ;; *) echo "windows_packages build|tests" >&2; return 1 ;; esac
  if [ "$1" = tests ]; then
    # Wine draws DirectDraw windows through OpenGL (Mesa's software renderer
    # under Xvfb); without it Wine falls back to a path that loses what the
    # games write straight to the screen.
    packages="$packages wine wine64 libgl1 libgl1-mesa-dri"
    # The tests under Wine: a window manager in the test's X server, tools
    # that find, click and close windows through it, and ones that read
    # them back.
    packages="$packages openbox xdotool wmctrl x11-utils imagemagick netpbm"
  fi
  echo "$packages"
}

# build_windows SOURCE_DIR BUILD_DIR: builds the game library and SDL2 for
# Windows once (allegro-port/windows/build.sh and sdl-port/windows/build.sh,
# in SOURCE_DIR/build/windows-allegro and SOURCE_DIR/build/windows-sdl) and
# the four games' .exe files in BUILD_DIR.
build_windows() {
  local source=$1 build=$2
  local allegro=$source/build/windows-allegro sdl=$source/build/windows-sdl
  "$source/allegro-port/windows/build.sh" "$allegro"
  "$source/sdl-port/windows/build.sh" "$sdl"
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DARCADE_TESTS=OFF \
    -DALLEGRO_WINDOWS_PREFIX="$allegro/install" -DSDL_WINDOWS_PREFIX="$sdl/install" >/dev/null
  cmake --build "$build" -j "$(nproc)" >&2
}
