#!/bin/sh
# Builds the Debian package of the service into build/ and prints its path as
# the last line. Builds the executable and the support library first when
# they are missing or out of date (plain build in build/).
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD="$ROOT/build"

./scripts/install-deps.sh

# The tests and benchmarks are not part of the package, but the build folder
# is shared with scripts/test.sh: keep its settings and build only the targets.
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zurivezazoro Korvato >&2

# debhelper works in a copy of debian/, so the source tree stays clean.
STAGE="$BUILD/deb-staging"
rm -rf "$STAGE"
mkdir -p "$STAGE"
cp -r debian "$STAGE/debian"
VERSION="$(cd "$STAGE" && dpkg-parsechangelog -S Version)"
ARCH="$(dpkg --print-architecture)"
DEB="$BUILD/korvato-zurivezazoro_${VERSION}_${ARCH}.deb"
rm -f "$DEB"
as_root=""
[ "$(id -u)" -eq 0 ] || as_root="fakeroot"
(cd "$STAGE" && $as_root debian/rules SOURCE="$ROOT" BUILD="$BUILD" binary) >&2
[ -f "$DEB" ] || { echo "package.sh: $DEB was not made" >&2; exit 1; }
echo "$DEB"
