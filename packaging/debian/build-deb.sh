#!/usr/bin/env bash
# Builds the Debian package with dpkg-buildpackage from a copy of the source
# tree in OUT/src: dpkg-buildpackage writes its results beside the tree it
# builds, so they land in OUT (the package, its debug symbols package, the
# .buildinfo and the .changes) and its work files stay out of the repository.
# Installs nothing. Usage: packaging/debian/build-deb.sh OUT [dpkg-buildpackage options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift
rm -rf "$out/src" "$out"/arcade-games*_*
mkdir "$out/src"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=node_modules -cf - . |
  tar -C "$out/src" -xf -
(cd "$out/src" && dpkg-buildpackage -b -us -uc "$@")
rm -rf "$out/src"
