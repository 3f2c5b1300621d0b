#!/usr/bin/env bash
# Makes the zip of the games for Windows from a Windows build tree:
#   make-zip.sh BUILD_DIR ZIP
# Holds what stage.sh lays out, in a folder arcade-games.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=$1 ZIP=$2
STAGE=$(mktemp -d)/arcade-games
trap 'rm -rf "$(dirname "$STAGE")"' EXIT
"$ROOT/packaging/windows/stage.sh" "$BUILD" "$STAGE"
rm -f "$ZIP"
ZIP=$(cd "$(dirname "$ZIP")" && pwd)/$(basename "$ZIP")
(cd "$(dirname "$STAGE")" && cmake -E tar cf "$ZIP" --format=zip arcade-games)
