#!/usr/bin/env bash
# Builds the Debian package from the source tree, lints it, and checks what
# it would install without installing it: each game in /usr/games with a
# valid menu entry naming the window's class, its icons in the hicolor theme
# (the SVG and PNGs at every size), AppStream metadata that validates and
# composes into a catalogue with icons, and a compressed manual page in
# section 6; the README as documentation; that the CMake project, the
# changelog, the package and the AppStream releases carry one version; that
# each game answers --help and --version and passes the autopkgtest smoke
# test from the unpacked package; and that a source package leaves build/
# and the browser tests' node_modules/ out. lintian reports nothing at info level or above on either package.
# Usage: package_test.sh SOURCE_DIR CMAKE_PROJECT_VERSION
set -euo pipefail
src=$1 version=$2
games=$(cat "$src/games.txt")
icon_sizes="16 32 48 64 128 256"
appstream_prefix=invalid.arcade_games
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }

# The build's log is long: shown only when it fails.
if ! "$src/packaging/debian/build-deb.sh" "$work" -J"$(nproc)" >"$work/build.log" 2>&1; then
  tail -n 60 "$work/build.log"
  exit 1
fi
deb=$(echo "$work"/arcade-games_*_"$(dpkg --print-architecture)".deb)
[ -f "$deb" ] || { echo "no package in: $(ls "$work")"; exit 1; }
ls "$work"/arcade-games-dbgsym_*.deb >/dev/null 2>&1 || fail "no debug symbols package"

# One version: the CMake project's, the changelog's, the package's.
changelog_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
package_version=$(dpkg-deb -f "$deb" Version)
[ "$changelog_version" = "$version" ] && [ "$package_version" = "$version" ] ||
  fail "versions differ: CMake $version, changelog $changelog_version, package $package_version"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
dpkg-deb -f "$deb" Depends | grep -q liballegro4 || fail "no dependency on the game library"

# lintian over the .changes reads both binary packages.
lintian --fail-on error,warning,info "$work"/*.changes >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports tags at info level or above"; }

# The source package, from a tree where local builds and the browser tests'
# npm install have run: build/ and node_modules/ stay out of it, and lintian
# finds nothing in it either.
source=$work/source/arcade-games-$changelog_version
mkdir -p "$source"
tar -C "$src" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$source" -xf -
mkdir -p "$source/build/play" && echo local >"$source/build/play/CMakeCache.txt"
mkdir -p "$source/tests/web/node_modules/module" &&
  echo local >"$source/tests/web/node_modules/module/index.js"
(cd "$work/source" && dpkg-source -b "arcade-games-$changelog_version" >"$work/source.log" 2>&1) ||
  { cat "$work/source.log"; fail "dpkg-source -b fails"; }
tarball=$work/source/arcade-games_$changelog_version.tar.xz
tar -tJf "$tarball" >"$work/source.list"
! grep -q '/build/' "$work/source.list" || fail "the source package holds build/"
! grep -q '/node_modules/' "$work/source.list" || fail "the source package holds node_modules/"
lintian --fail-on error,warning,info "$work"/source/*.dsc >"$work/lintian-source.log" 2>&1 ||
  { cat "$work/lintian-source.log"; fail "lintian reports tags on the source package"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
(cd "$root" && md5sum --quiet -c "$work/control/md5sums") || fail "md5sums do not match"
[ ! -e "$root/usr/bin" ] || fail "programs in /usr/bin:" $(ls "$root/usr/bin")
cmp -s "$root/usr/share/doc/arcade-games/copyright" "$src/debian/copyright" || fail "copyright file differs"
[ -f "$root/usr/share/doc/arcade-games/changelog.gz" ] || fail "no changelog.gz"
ls "$root"/usr/share/doc/arcade-games/README.md* >/dev/null 2>&1 || fail "no README in the documentation"
# The Windows patches' licence is the game library's own, word for word.
library_copyright=/usr/share/doc/liballegro4-dev/copyright
giftware() { sed 's/ *$//' "$1" | awk -v RS= '/^License: Allegro-gift-ware\n/'; }
[ -n "$(giftware "$src/debian/copyright")" ] &&
  [ "$(giftware "$src/debian/copyright")" = "$(giftware "$library_copyright")" ] ||
  fail "debian/copyright: the Windows patches' licence is not the library's text"
release_date=$(date -u -d "$(dpkg-parsechangelog -l "$src/debian/changelog" -S Date)" +%F)

for game in $games; do
  [ -x "$root/usr/games/$game" ] || fail "not an executable: /usr/games/$game"
  [ -f "$root/usr/share/man/man6/$game.6.gz" ] || fail "no manual page: man6/$game.6.gz"

  desktop=$root/usr/share/applications/$game.desktop
  if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "$game.desktop does not validate"
    for line in "Exec=$game" "Icon=$game" "StartupWMClass=$game"; do
      grep -qx "$line" "$desktop" || fail "$game.desktop: no $line"
    done
  else
    fail "no menu entry: $game.desktop"
  fi

  icons=$root/usr/share/icons/hicolor
  [ -f "$icons/scalable/apps/$game.svg" ] || fail "no icon: scalable/apps/$game.svg"
  for size in $icon_sizes; do
    png=$icons/${size}x${size}/apps/$game.png
    if [ -f "$png" ]; then
      # Width and height are the big-endian words at bytes 16 and 20.
      read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
      [ "$w $h" = "$size $size" ] || fail "$game.png at ${size}x$size is ${w}x$h"
    else
      fail "no icon: ${size}x${size}/apps/$game.png"
    fi
  done

  id=$appstream_prefix.$game
  metainfo=$root/usr/share/metainfo/$id.metainfo.xml
  if [ -f "$metainfo" ]; then
    appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null ||
      { appstreamcli validate --pedantic --no-net "$metainfo"; fail "$id does not validate"; }
    for element in '<component type="desktop-application">' "<id>$id</id>" \
                   "<release version=\"$changelog_version\" date=\"$release_date\"/>" \
                   "<launchable type=\"desktop-id\">$game.desktop</launchable>" \
                   '<content_rating type="oars-1.1"' '<category>Game</category>'; do
      grep -qF "$element" "$metainfo" || fail "$id: no $element"
    done
    # No web address and no screenshot until the project has an address to serve them.
    ! grep -qiE '://|<url|<screenshot' "$metainfo" || fail "$id: names a web address"
  else
    fail "no AppStream metadata: $id.metainfo.xml"
  fi
done

# The whole tree as a software centre's catalogue sees it: each component
# finds its menu entry and its icons.
appstreamcli validate-tree --no-net "$root" >/dev/null ||
  { appstreamcli validate-tree --no-net "$root"; fail "the tree does not validate"; }
appstreamcli compose --no-net --origin=arcade-games --result-root="$work/catalogue" \
  --hints-dir="$work/hints" "$root" >"$work/compose.log" 2>&1 ||
  { cat "$work/compose.log"; fail "the catalogue does not compose"; }
catalogue=$work/catalogue/usr/share/swcatalog
for game in $games; do
  for size in 64 128; do
    [ -f "$catalogue/icons/arcade-games/${size}x$size/$appstream_prefix.$game.png" ] ||
      fail "catalogue: no ${size}x$size icon for $game"
  done
done

# What a user and Debian's CI run of the unpacked programs: --help and
# --version with no display, and each window opening and closing on Esc.
for game in $games; do
  "$src/tests/command_line_test.sh" "$root/usr/games/$game" "$src" || fail "$game: command line"
done
# autopkgtest fails a test that writes to stderr, so the same holds here.
GAMES_ROOT=$root "$src/debian/tests/smoke" 2>"$work/smoke.err" || fail "the autopkgtest smoke test fails"
[ ! -s "$work/smoke.err" ] || fail "the autopkgtest smoke test writes to stderr: $(cat "$work/smoke.err")"
exit $status
