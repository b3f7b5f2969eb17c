#!/usr/bin/env bash
# The CI scripts' own machinery:
# - scripts/steps.sh prints each step's time, and a step that fails still ends the script (set -e
#   holds inside a step) with its status, its time printed and marked as failed;
# - a build configured for the sanitizers (as scripts/asan_build.sh does) has every test program
#   but no benchmark, compiles through ccache where it is installed, and checks the core and io
#   tests for leaks;
# - the tests' build (as scripts/build.sh configures it) has no benchmark either, and the
#   benchmarks' build has them; the test programs and the windows' library compile with
#   precompiled headers, the test programs lightly optimised, and programs link with mold where
#   it is installed;
# - scripts/asan_build.sh builds at -O1 with line tables only;
# - a clone in another folder reuses the compilations of the first through ccache, a file
#   compiled with a precompiled header too;
# - ThreadSanitizer's program holds every threaded-analysis test;
# - scripts/fuzz.sh keeps each target's corpus outside the build, for the next run.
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
# Its core and io tests look for leaks in the suite's one run: CTest reads a file, after the
# discovered tests, that turns leak detection on for exactly those two programs' tests.
leak_file="$config/tests/leak_check.cmake"
grep -q -F "$leak_file" "$config/tests/CTestTestfile.cmake" || fail "CTest does not read the leak set-up"
grep -q -F 'IN LISTS core_tests_TESTS io_tests_TESTS' "$leak_file" &&
  grep -q -F 'set_tests_properties(${test} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1' "$leak_file" ||
  fail "the core and io tests are not checked for leaks"

# The tests' build, configured as scripts/build.sh does: no benchmark; its test programs and
# windows use precompiled headers (cached through ccache), and the test programs' files are
# optimised lightly with line tables only. The benchmarks' build has them.
plain="$work/plain"
if ! cmake -S "$source_dir" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/plain.log" 2>&1; then
  cat "$work/plain.log"
  fail "the tests' build does not configure"
fi
targets="$(ninja -C "$plain" -t targets all | sed 's/:.*//')"
grep -E '(^|/)bench_[a-z_]+$' <<<"$targets" && fail "the tests' build compiles benchmarks"
for target in core_tests io_tests ui_tests tintara_ui; do
  grep -q -F "CMakeFiles/$target.dir/cmake_pch.hxx.gch" "$plain/build.ninja" || fail "$target compiles without a precompiled header"
done
commands="$(ninja -C "$plain" -t commands core_tests)"
# Each command line is taken whole before it is searched: a grep -q that stops reading early
# would cut the first one off, and under pipefail that reads as a failure.
test_file_command="$(grep -F "core_tests.dir/core/base/numbers_test.cpp.o" <<<"$commands" || true)"
core_file_command="$(grep -F "tintara_core.dir/src/core/base/numbers.cpp.o" <<<"$commands" || true)"
grep -q -e '-O1 -g1' <<<"$test_file_command" || fail "the test programs are not compiled at -O1 with line tables"
grep -q -e '-O1' <<<"$core_file_command" && fail "the core is compiled at -O1 for the tests"
if command -v ccache >/dev/null; then
  grep -q -F "CCACHE_SLOPPINESS=pch_defines,time_macros" "$plain/CMakeFiles/rules.ninja" ||
    fail "ccache is not told how to cache files compiled with a precompiled header"
fi
if command -v mold >/dev/null; then
  grep -q -e '-fuse-ld=mold' "$plain/build.ninja" || fail "the programs do not link with mold"
fi
if grep -q '^benchmark_DIR:PATH=/' "$plain/CMakeCache.txt"; then
  cmake -S "$source_dir" -B "$plain" -DTINTARA_BENCHMARKS=ON >>"$work/plain.log" 2>&1 || fail "the benchmarks' build does not configure"
  # The list is read whole first: grep -q stops at the first match, and ninja, still writing,
  # would die of the broken pipe and fail the pipeline.
  grep -q -E '(^|/)bench_detection:' <<<"$(ninja -C "$plain" -t targets all)" ||
    fail "the benchmarks' build has no benchmarks"
fi

# Two clones in different folders share their compilations: the second compiles a file (and what
# it waits for) wholly from what the first left in the cache, a test file compiled with the test
# program's precompiled header too. A cache of this test's own keeps the machine's (and its
# settings) out of it.
if command -v ccache >/dev/null; then
  for clone in clone-one clone-two; do
    mkdir -p "$work/$clone"
    tar -C "$source_dir" --exclude='./build*' --exclude='./.git' -cf - . | tar -C "$work/$clone" -xf -
  done
  export CCACHE_DIR="$work/ccache" CCACHE_CONFIGPATH="$work/ccache.conf"
  : >"$CCACHE_CONFIGPATH"
  objects=(CMakeFiles/tintara_core.dir/src/core/base/numbers.cpp.o tests/CMakeFiles/core_tests.dir/core/base/numbers_test.cpp.o)
  for clone in clone-one clone-two; do
    if ! cmake -S "$work/$clone" -B "$work/$clone/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/$clone.log" 2>&1 ||
       ! ninja -C "$work/$clone/build" "${objects[@]}" >>"$work/$clone.log" 2>&1; then
      cat "$work/$clone.log"
      fail "a clone in $clone did not compile"
    fi
    [ "$clone" = clone-one ] && ccache --zero-stats >/dev/null
  done
  stats="$(ccache --print-stats)"
  hits="$(awk -F'\t' '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { n += $2 } END { print n + 0 }' <<<"$stats")"
  misses="$(awk -F'\t' '$1 == "cache_miss" { n += $2 } END { print n + 0 }' <<<"$stats")"
  [ "$hits" -ge 1 ] && [ "$misses" -eq 0 ] ||
    fail "a second clone compiled again what the first left in the cache ($hits hits, $misses misses)"
  unset CCACHE_DIR CCACHE_CONFIGPATH
fi

# ThreadSanitizer builds only the program of the threaded analyses' tests: every test file of
# the AnalysisThreads suite must be in it, or its tests would never run under the sanitizer.
thread_sources="$(grep -A2 'add_executable(thread_tests' "$source_dir/tests/CMakeLists.txt")"
for file in $(grep -rlE 'TEST(_F)?\(AnalysisThreads,' "$source_dir/tests"); do
  grep -q -F "${file#"$source_dir/tests/"}" <<<"$thread_sources" ||
    fail "$file has threaded-analysis tests that ThreadSanitizer does not build"
done

# The fuzz search keeps its corpus outside the build: a second run from a fresh build folder (as
# from a fresh clone) is given what the first one found. The scripts run on a stand-in tree whose
# cmake does nothing and whose only fuzz target adds one input to its corpus per run.
fake="$work/fuzzroot"
mkdir -p "$fake/scripts" "$work/bin"
cp "$source_dir/scripts/fuzz.sh" "$source_dir/scripts/asan_build.sh" "$source_dir/scripts/steps.sh" "$fake/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$fake/scripts/setup.sh"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/cmake-arguments" >"$work/bin/cmake"
chmod +x "$fake/scripts/setup.sh" "$work/bin/cmake"
fake_build() {
  mkdir -p "$1/fuzz"
  echo "fuzz_stand_in" >"$1/fuzz/targets.txt"
  printf '#!/bin/sh\nmkdir -p "$1/fuzz_stand_in"\n' >"$1/fuzz/fuzz_make_seeds"
  # The corpus folder is the first argument that is not an option.
  cat >"$1/fuzz/fuzz_stand_in" <<'TARGET'
#!/bin/sh
for a; do case "$a" in -*) ;; *) corpus="$a"; break ;; esac; done
echo "inputs before: $(ls "$corpus" | wc -l)"
touch "$corpus/input-$$"
TARGET
  chmod +x "$1/fuzz/fuzz_make_seeds" "$1/fuzz/fuzz_stand_in"
}
fake_build "$work/build-one"
fake_build "$work/build-two"
for build_dir in build-one build-two; do
  env -u XDG_CACHE_HOME -u TINTARA_FUZZ_CORPUS PATH="$work/bin:$PATH" HOME="$work/home" \
    TINTARA_ASAN_BUILD_DIR="$work/$build_dir" bash "$fake/scripts/fuzz.sh" 1 >"$work/fuzz-$build_dir.out" 2>&1 || fail "the stand-in fuzz run in $build_dir failed"
done
# The sanitizers' build (shared by the fuzz run) is optimised lightly, with line tables only.
grep -q -e '-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only' "$work/cmake-arguments" ||
  fail "the sanitizer build is not configured at -O1 with line tables only"
grep -q "inputs before: 1" "$work/build-two/fuzz/fuzz_stand_in.log" ||
  fail "a fuzz run from a fresh build did not start from the corpus the last run left"
[ "$(ls "$work/home/.cache/tintara/fuzz-corpus/fuzz_stand_in" 2>/dev/null | wc -l)" -eq 2 ] ||
  fail "the fuzz corpus is not kept under ~/.cache/tintara/fuzz-corpus"
[ "$failed" -eq 0 ] &&
  echo "steps are timed, failed ones too; the sanitizer build has every test program, no benchmark, and ccache, at -O1 with line tables; the tests' build has no benchmark and precompiled headers; the fuzz corpus outlives the build; clones share compilations"
exit "$failed"
