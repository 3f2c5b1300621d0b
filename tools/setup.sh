# Installs what the build needs, where missing, and builds. Sourced by the
# scripts at the top of the repository. With WITH_TESTS=1 it also installs
# what the tests need and builds them; with NO_BUILD=1 it only installs.
# Sets BUILD_DIR and SUDO.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WITH_TESTS=${WITH_TESTS:-0}
# librsvg2-bin and netpbm render the icons at build time.
PACKAGES="g++ cmake make pkg-config liballegro4-dev librsvg2-bin netpbm"
if [ "$WITH_TESTS" = 1 ]; then
  PACKAGES="$PACKAGES libgtest-dev libbenchmark-dev libx11-dev libxtst-dev xvfb xauth xfonts-base desktop-file-utils man-db libxfixes-dev"
  BUILD_DIR=${BUILD_DIR:-$ROOT/build/test}
  TESTS=ON
else
  BUILD_DIR=${BUILD_DIR:-$ROOT/build/play}
  TESTS=OFF
fi
# The package test builds the .deb and lints it, and runs its autopkgtest
# smoke test (xdotool finds each window and presses Esc).
[ "$WITH_TESTS" = 1 ] && PACKAGES="$PACKAGES dpkg-dev debhelper lintian appstream appstream-compose xdotool"
# The desktop tests: window managers and Wayland compositors nested in the
# tests' Xvfb (with a private session bus), and the tools that drive them.
# kwin-style-breeze gives kwin's windows their title bar.
[ "$WITH_TESTS" = 1 ] && PACKAGES="$PACKAGES xfwm4 openbox weston xwayland mutter kwin-wayland kwin-style-breeze dbus-daemon wmctrl xdotool"
PACKAGES="$PACKAGES ${EXTRA_PACKAGES:-}"

source "$ROOT/tools/install-missing.sh"
# shellcheck disable=SC2086
install_missing $PACKAGES

# NO_BUILD=1: installing is all that is wanted.
[ "${NO_BUILD:-0}" = 1 ] && return 0
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARCADE_TESTS=$TESTS \
  ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" >&2
