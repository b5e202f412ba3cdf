#!/usr/bin/env bash
# Builds the Debian source package and the two binary packages from debian/
# as Debian builds them, in build-deb/ from a clean export of the tree; checks
# all of them with lintian; builds the binaries again from the same tree and
# compares the bytes; runs the autopkgtests against the installed packages
# (autopkgtest's null runner: they are installed on this machine, then purged).
# Usage: scripts/package.sh   (needs root or sudo for the autopkgtests)
set -euo pipefail
cd "$(dirname "$0")/.."

out=$PWD/build-deb
version=$(dpkg-parsechangelog -S Version)
tree=$out/plenwick-$version
rm -rf "$out"
mkdir -p "$out"
# The tracked files as they stand, uncommitted changes included; build
# folders and untracked files stay out of the source package.
git ls-files -z | tar -c --null --no-recursion --ignore-failed-read -T - --transform "s,^,plenwick-$version/," |
  tar -x -C "$out"

# The test suite ran in the release build already; nocheck only leaves the
# package build's copy of it out (it does not change the packages).
export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck
echo "-- dpkg-buildpackage: source and binary packages"
SECONDS=0
(cd "$tree" && dpkg-buildpackage -us -uc >"$out/build-1.log" 2>&1) || { tail -40 "$out/build-1.log"; exit 1; }
echo "built in $SECONDS s"
changes=$out/plenwick_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).changes

echo "-- lintian: errors and warnings fail, the rest is shown"
lintian --fail-on error,warning --display-info --pedantic --info "$changes"

echo "-- the binary packages again from the same tree, byte for byte"
mkdir "$out/first"
mv "$out"/*.deb "$out/first/"
SECONDS=0
(cd "$tree" && dpkg-buildpackage -us -uc -b >"$out/build-2.log" 2>&1) || { tail -40 "$out/build-2.log"; exit 1; }
echo "built in $SECONDS s"
for deb in "$out"/first/*.deb; do
  cmp "$deb" "$out/$(basename "$deb")" || { echo "not reproducible: $(basename "$deb")"; exit 1; }
done
echo "$(ls "$out"/first/*.deb | wc -l) packages identical"

echo "-- autopkgtest against the installed packages"
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
status=0
"${as_root[@]}" autopkgtest --output-dir "$out/autopkgtest" "$out/plenwick_$version.dsc" \
  "$out"/plenwick_"$version"_*.deb "$out"/plenwick-batch_"$version"_*.deb -- null >"$out/autopkgtest.log" 2>&1 ||
  status=$?
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q plenwick plenwick-batch >/dev/null
# autopkgtest's own summary, and its whole log (apt's and the tests' output) on a failure.
cat "$out/autopkgtest/summary" 2>/dev/null || true
((status == 0)) || { cat "$out/autopkgtest.log"; exit "$status"; }
