#!/usr/bin/env bash
# Builds the Debian package from the source tree, lints it, and checks what
# it would install without installing it: each game in /usr/games with a
# valid menu entry naming the window's class, its icons in the hicolor theme
# (the SVG and PNGs at every size), AppStream metadata that validates and
# composes into a catalogue with icons, and a compressed manual page in
# section 6; and that the CMake project, the changelog and the package carry
# one version. Usage: package_test.sh SOURCE_DIR CMAKE_PROJECT_VERSION
set -euo pipefail
src=$1 version=$2
games="planetshot orbitchase gravwing softland"
icon_sizes="16 32 48 64 128 256"
appstream_prefix=invalid.arcade_games
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }

# The build's log is long: shown only when it fails.
if ! "$src/tools/build-deb.sh" "$work" -J"$(nproc)" >"$work/build.log" 2>&1; then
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

# lintian over the .changes reads both packages.
lintian --fail-on error,warning "$work"/*.changes >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors or warnings"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
(cd "$root" && md5sum --quiet -c "$work/control/md5sums") || fail "md5sums do not match"
[ ! -e "$root/usr/bin" ] || fail "programs in /usr/bin:" $(ls "$root/usr/bin")
cmp -s "$root/usr/share/doc/arcade-games/copyright" "$src/debian/copyright" || fail "copyright file differs"
[ -f "$root/usr/share/doc/arcade-games/changelog.gz" ] || fail "no changelog.gz"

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
    appstreamcli validate --no-net "$metainfo" >/dev/null ||
      { appstreamcli validate --no-net "$metainfo"; fail "$id does not validate"; }
    for element in '<component type="desktop-application">' "<id>$id</id>" \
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
exit $status
