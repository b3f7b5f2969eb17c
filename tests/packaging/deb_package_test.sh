#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it declares, unpacks it into a
# temporary root and runs tintara-batch from there on the sample it carries.
#   deb_package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=("$work"/out/*.deb)
[ -f "${deb[0]}" ] || { echo "no package was made"; cat "$work/cpack.log"; exit 1; }

failed=0
fail() { echo "FAILED: $*"; failed=1; }

info="$(dpkg-deb -I "${deb[0]}")"
depends="$(printf '%s\n' "$info" | sed -n 's/^ Depends: //p')"
echo "Depends: $depends"
# The Qt and format libraries the programs link, and what they load without linking.
names=" $(printf '%s\n' "$depends" | tr ',' '\n' | awk '{print $1}' | tr '\n' ' ')"
for pkg in libqt6widgets6 libqt6gui6 libqt6charts6 libqt6datavisualization6 libgif7 libwmf-0.2-7 \
           fonts-urw-base35 libqt6svg6; do
  [[ "$names" == *" $pkg "* ]] || fail "Depends lacks $pkg"
done
printf '%s\n' "$info" | grep -q "^ Version: $version\$" || fail "the package is not version $version"

root="$work/root"
dpkg -x "${deb[0]}" "$root"
for path in usr/bin/tintara usr/bin/tintara-batch usr/share/applications/tintara.desktop \
            usr/share/man/man1/tintara-batch.1 usr/share/tintara/sample/stained-nuclei.bmp; do
  [ -e "$root/$path" ] || fail "the package has no /$path"
done
find "$root" -name libversolin.so | grep -q . || fail "the package has no libversolin.so"

batch="$root/usr/bin/tintara-batch"
answer="$("$batch" --version)"
[ "$answer" = "tintara-batch $version" ] || fail "tintara-batch --version said: $answer"

sample="$root/usr/share/tintara/sample"
"$batch" --quiet --method-setup "$sample/brown-blue.ini" --detect-setup "$sample/detect-nuclei.ini" \
  --out "$work/results" "$sample/stained-nuclei.bmp" || fail "the batch run on the sample failed"
summary="$work/results/summary.csv"
if [ -f "$summary" ]; then
  row="$(sed -n 2p "$summary")"
  echo "summary: $row"
  IFS=, read -r -a f <<<"$row"
  [ "${#f[@]}" -ge 3 ] && [ "${f[2]}" -gt 50 ] || fail "the sample gave too few targets: $row"
else
  fail "no summary.csv"
fi
[ "$failed" -eq 0 ] && echo "the package declares its dependencies and runs from its unpacked files"
exit "$failed"
