# shellcheck shell=bash
# What the build and the tests need from Debian, and the build itself, as
# functions for the scripts at the top of the repository. Sourcing this file
# defines them and sets nothing else.
source "$(dirname "${BASH_SOURCE[0]}")/install-missing.sh"

# linux_packages build|tests: the packages the games need to build
# (librsvg2-bin and netpbm render the icons at build time; libsdl2-dev reads
# the pads), or those and the ones the tests need.
linux_packages() {
  local packages="g++ cmake make pkg-config liballegro4-dev libsdl2-dev librsvg2-bin netpbm"
  case $1 in build) ;; tests) ;; *) echo "linux_packages build|tests" >&2; return 1 ;; esac
  if [ "$1" = tests ]; then
    packages="$packages libgtest-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xauth xfonts-base desktop-file-utils man-db libxfixes-dev"
    # The package test builds the .deb and lints it, and runs its
    # autopkgtest smoke test (xdotool finds each window and presses Esc).
    packages="$packages dpkg-dev debhelper lintian appstream appstream-compose xdotool"
    # The desktop tests: window managers and Wayland compositors nested in
    # the tests' Xvfb (with a private session bus), and the tools that
    # drive them.
    # kwin-style-breeze gives kwin's windows their title bar.
    packages="$packages xfwm4 openbox weston xwayland mutter kwin-wayland kwin-style-breeze dbus-daemon wmctrl"
  fi
  echo "$packages"
}

# build_linux SOURCE_DIR BUILD_DIR TESTS [CMAKE_ARG...]: configures and builds
# the games in BUILD_DIR, their tests too when TESTS is ON.
build_linux() {
  local source=$1 build=$2 tests=$3
  shift 3
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCADE_TESTS="$tests" \
    "$@" >/dev/null
  cmake --build "$build" -j "$(nproc)" >&2
}
