# Installs what the web build needs, where missing, builds the game library
# for the web once (build-allegro.sh), the four games in build/web-build and
# the folder of pages in build/web (make-site.py). Sourced by ./package-web,
# ./play web and ./check; with WITH_TESTS=1 it also installs the browsers
# and the module that drives them (npm ci in tests/web). Sets WEB_DIR.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WEB_BUILD_DIR=${WEB_BUILD_DIR:-$ROOT/build/web-build}
WEB_DIR=${WEB_DIR:-$ROOT/build/web}
ALLEGRO_WEB_DIR=$ROOT/build/web-allegro
# Debian's emscripten (with its prebuilt libraries, so nothing is fetched
# at build time) and binaryen; librsvg2-bin renders the icons.
WEB_PACKAGES="cmake make patch python3 emscripten binaryen librsvg2-bin zip"
# The tests: Debian's Chromium and Firefox ESR, driven from node.
[ "${WITH_TESTS:-0}" = 1 ] && WEB_PACKAGES="$WEB_PACKAGES chromium firefox-esr"
# node and npm from Debian unless the machine already has them.
command -v node >/dev/null || WEB_PACKAGES="$WEB_PACKAGES nodejs"
[ "${WITH_TESTS:-0}" = 1 ] && ! command -v npm >/dev/null && WEB_PACKAGES="$WEB_PACKAGES npm"

source "$ROOT/tools/install-missing.sh"
# shellcheck disable=SC2086
install_missing $WEB_PACKAGES
source "$ROOT/tools/web/emscripten-env.sh"

nice "$ROOT/tools/web/build-allegro.sh" "$ALLEGRO_WEB_DIR"
emcmake cmake -S "$ROOT" -B "$WEB_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DARCADE_TESTS=OFF \
  -DALLEGRO_WEB_PREFIX="$ALLEGRO_WEB_DIR/install" >/dev/null
nice cmake --build "$WEB_BUILD_DIR" -j "$(nproc)" >&2
python3 "$ROOT/tools/web/make-site.py" "$ROOT" "$WEB_BUILD_DIR" "$ALLEGRO_WEB_DIR/install" "$WEB_DIR"
if [ "${WITH_TESTS:-0}" = 1 ]; then
  # puppeteer-core alone: it drives the browsers installed above and
  # downloads none.
  (cd "$ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error >&2)
fi
