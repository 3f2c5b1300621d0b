# shellcheck shell=bash
# What the web build needs, and the build itself, as functions for
# ./package-web, ./play web and ./check. Sourcing this file defines them and
# sets nothing else.
source "$(dirname "${BASH_SOURCE[0]}")/install-missing.sh"

# web_packages build|tests: the packages the web build needs (Debian's
# emscripten, with its prebuilt libraries so that nothing is fetched at
# build time, and binaryen; librsvg2-bin renders the icons, terser minifies
# the scripts), or those and the browsers the tests drive from node
# (Debian's Chromium and Firefox ESR, and WebKitGTK's MiniBrowser through
# its WebDriver, on Xvfb).
web_packages() {
  local packages="cmake make patch python3 emscripten binaryen librsvg2-bin zip terser"
  case $1 in build) ;; tests) ;; *) echo "web_packages build|tests" >&2; return 1 ;; esac
  # node from Debian unless the machine already has one.
  command -v node >/dev/null || packages="$packages nodejs"
  if [ "$1" = tests ]; then
    packages="$packages chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb xauth"
    command -v npm >/dev/null || packages="$packages npm"
  fi
  echo "$packages"
}

# build_web SOURCE_DIR WEB_DIR: builds the game library for the web once
# (allegro-port/web/build.sh, in SOURCE_DIR/build/web-allegro), the four games in
# SOURCE_DIR/build/web-build and the folder of pages in WEB_DIR
# (packaging/web/make-site.py).
build_web() {
  local source=$1 site=$2
  local allegro=$source/build/web-allegro build=$source/build/web-build
  source "$source/allegro-port/web/emscripten-env.sh"
  nice "$source/allegro-port/web/build.sh" "$allegro"
  emcmake cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DARCADE_TESTS=OFF \
    -DALLEGRO_WEB_PREFIX="$allegro/install" >/dev/null
  nice cmake --build "$build" -j "$(nproc)" >&2
  python3 "$source/packaging/web/make-site.py" "$source" "$build" "$allegro/install" "$site"
}

# web_test_modules SOURCE_DIR: puppeteer-core, and Lighthouse for the pages'
# audits (tools/lighthouse), each from its lock file: they drive the browsers
# installed above and download none.
web_test_modules() {
  (cd "$1/tests/web" && npm ci --no-audit --no-fund --loglevel=error >&2)
  (cd "$1/tools/lighthouse" && npm ci --no-audit --no-fund --loglevel=error >&2)
}
