#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it as a lab's IT would: what it
# declares, lintian (no tag at any level beyond the known ones below), the hardening of its
# binaries, its documentation files and manual pages; then installs it with dpkg into a clean
# Debian root made from the package mirror (the system's own apt sources) and, in there, runs
# tintara-batch on the installed sample, writing and reading TIFF pictures, and measuring its stains.
#   deb_package_test.sh BUILD_DIR VERSION
#
# The clean root is made with mmdebstrap: a minimal system plus exactly what the package's
# Depends pull in. Making it takes minutes and the mirror, so it is kept as a tar file in
# TINTARA_PACKAGE_ROOT_CACHE (default ~/.cache/tintara-package-root), named after a hash of the
# Depends and the apt sources: a package that depends on something new gets a new root. Only the
# newest root is kept, and one older than 30 days is made again. Without root rights no root can
# be made: the package's dependencies are then checked with apt-get install --simulate and the
# programs run from its unpacked files.
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
xvfb=""
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The TIFF read in the root is written here, by the build's own tintara-batch.
QT_QPA_PLATFORM=offscreen "$build/tintara-batch" --quiet --method-setup "$build/share/tintara/sample/brown-blue.ini" \
  --detect-setup "$build/share/tintara/sample/detect-nuclei.ini" --annotate tif --out "$work/made" \
  "$build/share/tintara/sample/stained-nuclei.bmp"
tiff="$work/made/stained-nuclei.annotated.tif"

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=("$work"/out/*.deb)
[ -f "${deb[0]}" ] || { echo "no package was made"; cat "$work/cpack.log"; exit 1; }
deb="${deb[0]}"

# ---- What it declares.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
names=" $(printf '%s\n' "$depends" | tr ',' '\n' | awk '{print $1}' | tr '\n' ' ')"
# The Qt and format libraries the programs link, and what they load without linking.
for pkg in libqt6widgets6 libqt6gui6 libqt6charts6 libqt6datavisualization6 libgif7 libwmf-0.2-7 \
           libopenslide0 libgeos-c1v5 libopencv-imgproc406 fonts-urw-base35 libqt6svg6 qt6-image-formats-plugins; do
  [[ "$names" == *" $pkg "* ]] || fail "Depends lacks $pkg"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is not version $version"

# ---- lintian: no tag at any level, down to the pedantic and experimental ones, but those
# listed here, each for a reason that stands:
#   (none at present)
# A spelling error lintian finds in a binary is a real one only where the word is in the sources:
# the compiler lays string literals out in pieces, and a word made where two pieces meet ("theres"
# of "...the" and "res...") is nobody's spelling.
accepted_tags=()
sources="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src"
# The note that lintian runs as root (as the tests do here) is left out.
status=0
lintian --no-cfg --display-info --display-experimental --pedantic "$deb" >"$work/lintian.raw" 2>&1 || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.raw" >"$work/lintian.all" || true
: >"$work/lintian.txt"
while IFS= read -r line; do
  if [[ "$line" =~ ^[A-Z]:\ [^\ ]+\ spelling-error-in-binary\ ([^\ ]+)\  ]] &&
    ! grep -rqiw --include='*.cpp' --include='*.h' -- "${BASH_REMATCH[1]}" "$sources"; then
    continue
  fi
  printf '%s\n' "$line" >>"$work/lintian.txt"
done <"$work/lintian.all"
# 0: nothing of the failing kind; 1: errors found; anything else: lintian itself failed.
[ "$status" -le 1 ] || fail "lintian did not run (status $status)"
echo "lintian $(lintian --version | awk '{print $2}'):"
if [ -s "$work/lintian.txt" ]; then sed 's/^/  /' "$work/lintian.txt"; else echo "  (no tag at any level)"; fi
grep -q '^E: ' "$work/lintian.txt" && fail "lintian reports errors"
while read -r tag; do
  known=0
  for accepted in "${accepted_tags[@]}"; do [ "$tag" = "$accepted" ] && known=1; done
  [ "$known" -eq 1 ] || fail "lintian: $tag"
done < <(sed -n 's/^[A-Z]: [^ ]* \([^ ]*\).*/\1/p' "$work/lintian.txt" | sort -u)

# ---- The files, unpacked.
files="$work/files"
dpkg-deb -x "$deb" "$files"
for path in usr/bin/tintara usr/bin/tintara-batch usr/libexec/tintara/tintara-wmf-draw usr/share/applications/tintara.desktop \
            usr/share/mime/packages/tintara.xml usr/share/doc/tintara/copyright \
            usr/share/doc/tintara/changelog.gz usr/share/man/man1/tintara.1.gz \
            usr/share/man/man1/tintara-batch.1.gz usr/share/tintara/sample/stained-nuclei.bmp; do
  [ -e "$files/$path" ] || fail "the package has no /$path"
done
# No packaged file names the build folder: the programs look for their module and their metafile
# drawing program where they are installed, never where they were built.
built="$(cd "$build" && pwd -P)"
while read -r named; do
  fail "the package's ${named#"$files"} names the build folder $built"
done < <(grep -r -l -F "$built" "$files" || true)
library="$(find "$files" -name libversolin.so)"
[ -n "$library" ] || fail "the package has no libversolin.so"
# The module of the stain measurement's image steps, where the installed programs look for it.
module="$(find "$files" -name libtintara-stain-steps.so)"
[ "$(dirname "$module")" = "$(dirname "$library")" ] || fail "the package has no libtintara-stain-steps.so beside libversolin.so"
library="$library $module"
find "$files/usr/share/man" -type f ! -name '*.gz' | grep . && fail "manual pages left uncompressed"
zcat "$files/usr/share/doc/tintara/changelog.gz" | head -1 | grep -q "^tintara ($version) " ||
  fail "the changelog's latest entry is not version $version"
for page in tintara tintara-batch; do
  text="$(zcat "$files/usr/share/man/man1/$page.1.gz")"
  grep -q '/usr/share/tintara/sample' <<<"$text" || fail "$page.1 does not name /usr/share/tintara/sample"
  grep -q -e '/usr/local' -e '@TINTARA' <<<"$text" && fail "$page.1 names a folder of the build"
done

fortifiable='memcpy|memmove|mempcpy|memset|stpcpy|stpncpy|strcat|strcpy|strncat|strncpy|sprintf|snprintf'
fortifiable+='|vsprintf|vsnprintf|printf|fprintf|vfprintf|dprintf|asprintf|vasprintf|read|pread|pread64|readlink'
fortifiable+='|getcwd|realpath|fgets|fread|recv|recvfrom|poll|wcscpy|wmemcpy|wmemmove|wmemset|syslog'
# Every binary: position independent, relocations read-only and bound at start, the stack
# protector and glibc's fortified calls in use; no compiler notes or symbol table left.
for binary in "$files/usr/bin/tintara" "$files/usr/bin/tintara-batch" "$files/usr/libexec/tintara/tintara-wmf-draw" $library; do
  [ -n "$binary" ] || continue
  name="${binary#"$files"}"
  header="$(readelf -h "$binary")"; dynamic="$(readelf -d "$binary")"; segments="$(readelf -lW "$binary")"
  symbols="$(readelf --dyn-syms -W "$binary")"; sections="$(readelf -SW "$binary")"
  grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position independent"
  [[ "$binary" == *.so ]] || grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$name is not a PIE"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$name has no read-only relocations"
  grep -q -E 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$name is not bound at start (-z now)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
  # As lintian judges it: a binary calling libc functions that have fortified forms calls some
  # of those forms (a library calling none of them has nothing to fortify).
  if grep -q -E " ($fortifiable)@" <<<"$symbols" && ! grep -q -E '__[a-z0-9_]+_chk@' <<<"$symbols"; then
    fail "$name uses no fortified libc call"
  fi
  grep -q -E ' \.(symtab|comment) ' <<<"$sections" && fail "$name keeps its symbol table or compiler notes"
  # Compiled with control-flow protection: its functions begin with endbr64.
  [ "$(objdump -d --no-show-raw-insn "$binary" | grep -c endbr64)" -gt 0 ] || fail "$name has no control-flow protection"
done
# Debian's own judge of the same (hardening-check, of devscripts in scripts/packages.txt). The
# control-flow protection mark is left to the check above: Debian 12's C start files carry no
# IBT/SHSTK note, so the linker marks no program made there (dpkg's own neither), and
# hardening-check would fail them all.
if command -v hardening-check >/dev/null; then
  hardening-check --nocfprotection "$files/usr/bin/tintara" "$files/usr/bin/tintara-batch" \
    "$files/usr/libexec/tintara/tintara-wmf-draw" $library >"$work/hardening.txt" 2>&1 ||
    { sed "s|$files||" "$work/hardening.txt"; fail "hardening-check finds a binary unprotected"; }
  echo "hardening-check: every binary passes (control-flow protection checked above)"
else
  fail "hardening-check is not installed (devscripts, in scripts/packages.txt)"
fi

# ---- In a clean root.
sample=/usr/share/tintara/sample
run_sample() { # ROOT_COMMAND... : runs the sample and the TIFF through the installed tintara-batch
  "$@" /bin/sh -c "tintara-batch --version && tintara --version &&
    tintara-batch --quiet --method-setup $sample/brown-blue.ini --detect-setup $sample/detect-nuclei.ini \
      --annotate tif --out /tmp/results $sample/stained-nuclei.bmp /tmp/input/stained-nuclei.tif &&
    tintara-batch --quiet --method-setup $sample/brown-blue.ini --targets nuclei --stains H-DAB --out /tmp/stains \
      $sample/stained-nuclei.bmp"
}
check_stains() { # RESULTS_FOLDER: the stains were measured, through the installed module
  python3 - "$1/summary.csv" <<'EOF' || fail "the stains of the sample were not measured"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
assert len(rows) == 1 and not rows[0]["error"], rows
EOF
  [ -s "$1/stained-nuclei.nuclei.csv" ] || fail "the stain run wrote no nuclei table"
}
check_results() { # RESULTS_FOLDER
  local summary="$1/summary.csv"
  [ -f "$summary" ] || { fail "no summary.csv"; return; }
  sed 's/^/  /' "$summary"
  python3 - "$summary" <<'EOF' || fail "the sample or the TIFF was not analysed"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
assert [r["name"] for r in rows] == ["stained-nuclei", "stained-nuclei.tif"], rows
for r in rows:
    assert not r["error"] and int(r["targets"]) > 50, r
EOF
  head -c 4 "$1/stained-nuclei.annotated.tif" | od -An -c | grep -q -E 'I +I +\* +\\0|M +M +\\0 +\*' ||
    fail "the annotated picture written there is no TIFF"
}

# The window, on a virtual display, with a TIFF open: window.sh PROGRAM PICTURE WANTED OUT writes
# to OUT the Qt plug-ins the program has loaded (as paths under qt6/plugins/) once every one
# listed in WANTED is among them, or, with WANTED empty, once the TIFF reader is and a moment has
# passed; it gives up after a minute. It runs here and in the clean root, so it is plain sh.
cat >"$work/window.sh" <<'EOF'
export LC_ALL=C
program=$1 picture=$2 wanted=$3 out=$4
"$program" "$picture" >"$out.log" 2>&1 &
pid=$!
loaded() { grep -o '/qt6/plugins/[^ ]*\.so' "/proc/$pid/maps" | sed 's|^/qt6/plugins/||' | sort -u >"$out"; }
tries=0
while [ "$tries" -lt 300 ]; do
  kill -0 "$pid" 2>/dev/null && loaded || { echo "the window closed:"; cat "$out.log"; exit 1; }
  if [ -s "$wanted" ]; then
    [ -n "$(sort -u "$wanted" | comm -23 - "$out")" ] || break
  elif grep -q '^imageformats/libqtiff\.so$' "$out"; then
    sleep 2; loaded; break
  fi
  sleep 0.2; tries=$((tries + 1))
done
kill "$pid"
EOF
# A virtual display (xvfb, in scripts/packages.txt) the clean root's programs reach too: its socket
# is abstract, and the root shares the network.
start_display() {
  command -v Xvfb >/dev/null || { fail "Xvfb is not installed (xvfb, in scripts/packages.txt)"; return 1; }
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 150); do [ -s "$work/display" ] && break; sleep 0.2; done
  [ -s "$work/display" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; return 1; }
  display=":$(head -1 "$work/display")"
}

if [ "$(id -u)" -ne 0 ]; then
  echo "No clean root without root rights: the dependencies are checked by apt-get install --simulate"
  echo "and the programs run from the unpacked files."
  apt-get install --simulate "$deb" >"$work/simulate.txt" 2>&1 || { cat "$work/simulate.txt"; fail "apt cannot install the package"; }
  mkdir -p "$work/input"; cp "$tiff" "$work/input/stained-nuclei.tif"
  QT_QPA_PLATFORM=offscreen "$files/usr/bin/tintara-batch" --quiet --method-setup "$files$sample/brown-blue.ini" \
    --detect-setup "$files$sample/detect-nuclei.ini" --annotate tif --out "$work/results" \
    "$files$sample/stained-nuclei.bmp" "$work/input/stained-nuclei.tif" || fail "the batch run failed"
  check_results "$work/results"
  "$files/usr/bin/tintara-batch" --quiet --method-setup "$files$sample/brown-blue.ini" --targets nuclei --stains H-DAB \
    --out "$work/stains" "$files$sample/stained-nuclei.bmp" || fail "the stain run failed"
  check_stains "$work/stains"
  exit "$failed"
fi

cache="${TINTARA_PACKAGE_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tintara-package-root}"
suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && grep -q -E '^[[:space:]]*(deb|Types:)' "$f" && sources+=("$f")
done
key="$( { echo "root 1 $suite"; printf '%s\n' "$depends"; cat "${sources[@]}"; } | sha256sum | cut -c1-16)"
tarball="$cache/root-$key.tar"
# A root a month old is made again, with the mirror's updates since.
[ ! -f "$tarball" ] || [ -z "$(find "$tarball" -mtime +30)" ] || rm -f "$tarball"
if [ ! -f "$tarball" ]; then
  echo "Making a clean $suite root with the package's dependencies (kept in $tarball)"
  mkdir -p "$cache"
  started=$SECONDS
  # The package itself is installed to have apt pull in what it depends on (the hook makes the
  # file visible inside), then removed. mmdebstrap takes the format from the name's ending.
  partial="$cache/making-$key.tar"
  mmdebstrap --variant=minbase --mode=root --include="$deb" \
    --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount \
    --customize-hook='chroot "$1" dpkg --purge tintara' \
    "$suite" "$partial" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1 ||
    { tail -30 "$work/mmdebstrap.log"; rm -rf "$partial"; fail "mmdebstrap could not make the root"; exit 1; }
  mv "$partial" "$tarball"
  find "$cache" -maxdepth 1 -name 'root-*.tar' ! -name "root-$key.tar" -delete
  echo "made in $((SECONDS - started)) s"
fi
root="$work/root"
mkdir "$root"
tar -C "$root" -xf "$tarball"
mkdir -p "$root/tmp/input"
cp "$deb" "$root/tmp/tintara.deb"
cp "$tiff" "$root/tmp/input/stained-nuclei.tif"
# A private mount and process namespace: /proc for the programs, gone with the namespace.
in_root() { unshare --mount --pid --fork --mount-proc="$root/proc" chroot "$root" env -i \
              PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 ${root_display:+DISPLAY=$root_display} "$@"; }
root_display=""
if in_root dpkg -i /tmp/tintara.deb >"$work/dpkg.log" 2>&1; then
  echo "installed into a clean root: $(in_root dpkg-query -W -f='${Package} ${Version} ${Status}' tintara)"
  run_sample in_root || fail "the batch run in the clean root failed"
  check_results "$root/tmp/results"
  check_stains "$root/tmp/stains"
  # Every Qt plug-in the window loads here, where all of Qt is installed, it loads in the root
  # too: the platform plug-in and the image formats the package's Depends bring.
  if start_display; then
    cp "$work/window.sh" "$root/tmp/window.sh"
    if QT_QPA_PLATFORM=xcb HOME="$work/home" DISPLAY="$display" sh "$work/window.sh" "$files/usr/bin/tintara" "$tiff" /dev/null \
         "$work/plugins.here"; then
      cp "$work/plugins.here" "$root/tmp/plugins.wanted"
      root_display="$display" in_root env QT_QPA_PLATFORM=xcb sh /tmp/window.sh tintara /tmp/input/stained-nuclei.tif \
        /tmp/plugins.wanted /tmp/plugins.loaded || fail "the window did not open in the clean root"
      echo "the window loads $(wc -l <"$work/plugins.here") Qt plug-ins here: $(tr '\n' ' ' <"$work/plugins.here")"
      missing="$(LC_ALL=C comm -23 "$work/plugins.here" "$root/tmp/plugins.loaded" 2>/dev/null || cat "$work/plugins.here")"
      for plugin in $missing; do
        fail "the window in the clean root lacks $plugin ($(dpkg -S "qt6/plugins/$plugin" 2>/dev/null | cut -d: -f1 | head -1))"
      done
      [ -n "$missing" ] || echo "the window in the clean root loads every one of them"
    else
      fail "the window did not open here"
    fi
  fi
else
  cat "$work/dpkg.log"
  fail "dpkg could not install the package into the clean root"
fi
[ "$failed" -eq 0 ] && echo "the package installs into a clean root and analyses the sample and a TIFF there"
exit "$failed"
