#!/usr/bin/env bash
# The CI scripts' own machinery:
# - scripts/steps.sh prints each step's time, and a step that fails still ends the script (set -e
#   holds inside a step) with its status, its time printed and marked as failed;
# - a build configured for the sanitizers (as scripts/asan_build.sh does) has every test program
#   but no benchmark, and compiles through ccache where it is installed.
#   ci_scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

cat >"$work/steps.sh" <<SCRIPT
set -euo pipefail
source "$source_dir/scripts/steps.sh"
half() { echo "first half"; false; echo "second half"; }
step "quick" true
step "broken" half
echo "after the broken step"
SCRIPT
out="$(bash "$work/steps.sh" 2>&1)"
status=$?
echo "$out"
[ "$status" -eq 1 ] || fail "the script ended with $status, not the failed step's 1"
grep -q -x -- "-- step 'quick': [0-9]* s" <<<"$out" || fail "no time for the step that passed"
grep -q -x -- "-- step 'broken': [0-9]* s (failed, status 1)" <<<"$out" || fail "no time for the failed step"
grep -q -e "second half" -e "after the broken step" <<<"$out" && fail "the script went on after a failed command"

# Configured only: ninja lists the targets without building any.
config="$work/sanitized"
if ! cmake -S "$source_dir" -B "$config" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DTINTARA_SANITIZE=address,undefined >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  fail "the sanitizer build does not configure"
  exit 1
fi
targets="$(ninja -C "$config" -t targets all | sed 's/:.*//')"
for needed in core_tests io_tests ui_tests tintara tintara-batch; do
  grep -q -x "$needed" <<<"$targets" || fail "the sanitizer build lacks $needed"
done
grep -E '(^|/)bench_[a-z_]+$' <<<"$targets" && fail "the sanitizer build compiles benchmarks"
if command -v ccache >/dev/null; then
  grep -q -F "$(command -v ccache)" "$config/CMakeFiles/rules.ninja" ||
    fail "the sanitizer build does not compile through ccache"
fi
[ "$failed" -eq 0 ] &&
  echo "steps are timed, failed ones too; the sanitizer build has every test program, no benchmark, and ccache"
exit "$failed"
