#!/usr/bin/env bash
# Runs every fuzz target of fuzz/ for a while (seconds per target: the first argument, default 60),
# as many at once as there are processors (TINTARA_FUZZ_JOBS to choose; TINTARA_FUZZ_TARGETS names
# the targets to run, separated by blanks, instead of all), from the seed corpus the project makes, under
# AddressSanitizer and UndefinedBehaviorSanitizer with a time limit per input and a memory limit.
# A crash, a hang or running out of memory fails the run and leaves the input under
# build-asan/fuzz/findings/TARGET/. Builds into build-asan/ as scripts/sanitize.sh does (the two
# share the build).
# What a search learns (its corpus of inputs that reach new code) is kept between runs, outside
# the build, one folder per target under TINTARA_FUZZ_CORPUS (by default
# ~/.cache/tintara/fuzz-corpus, beside the compiler cache): each run, from a fresh clone too,
# starts where the last one on this machine stopped, so short runs add up to a long search.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
source "$root/scripts/asan_build.sh"
step "fuzz build" asan_build fuzz_targets

work="$build/fuzz"
corpora="${TINTARA_FUZZ_CORPUS:-${XDG_CACHE_HOME:-${HOME:-$work}/.cache}/tintara/fuzz-corpus}"
rm -rf "$work/seeds"
step "seeds" "$build/fuzz/fuzz_make_seeds" "$work/seeds"

dictionary() {
  case "$1" in
    fuzz_picture_*) echo "$root/fuzz/dict/${1#fuzz_picture_}.dict" ;;
    fuzz_ini_profile | fuzz_sort_setup | fuzz_autodetect_setup | fuzz_white_balance_setup | fuzz_stain_setup) echo "$root/fuzz/dict/ini.dict" ;;
    fuzz_targets_file) echo "$root/fuzz/dict/csv.dict" ;;
    fuzz_slide_tiff) echo "$root/fuzz/dict/tif.dict" ;;
    fuzz_regions_geojson) echo "$root/fuzz/dict/geojson.dict" ;;
  esac
}

# The most one allocation of a target may take: the slide reader's largest honest buffer is a
# decoded tile of 8192 x 8192 pixels (256 MB), so a tile's claim of a gigabyte shows.
malloc_limit() {
  case "$1" in
    fuzz_slide_tiff) echo 512 ;;
    *) echo 1024 ;;
  esac
}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# One target: its log in build-asan/fuzz/TARGET.log, its status in TARGET.status.
run_target() {
  local target="$1" corpus="$corpora/$1" findings="$work/findings/$1"
  mkdir -p "$corpus" "$findings"
  # A fixed seed: runs start alike, which makes a find easier to repeat (the timing of a run still
  # changes where it goes).
  local options=(-seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="$(malloc_limit "$target")"
                 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1)
  local dict
  dict="$(dictionary "$target")"
  [ -z "$dict" ] || options+=(-dict="$dict")
  local status=0
  (cd "$work" && "${norandom[@]}" "$build/fuzz/$target" "${options[@]}" "$corpus" "$work/seeds/$target" \
      >"$work/$target.log" 2>&1) || status=$?
  echo "$status" >"$work/$target.status"
}

# As many targets at once as there are processors.
if [ -n "${TINTARA_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<< "$TINTARA_FUZZ_TARGETS"
else
  targets=($(tr ';' ' ' <"$work/targets.txt"))
fi
at_once="${TINTARA_FUZZ_JOBS:-$(nproc)}"
search() {
  local running=0 target
  for target in "${targets[@]}"; do
    echo "== $target for $seconds s"
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$at_once" ]; then wait -n || true; running=$((running - 1)); fi
  done
  wait
}
step "search" search

failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "$work/$target.status")" != 0 ]; then
    failed+=("$target")
    echo "== $target found a fault:"
    tail -n 40 "$work/$target.log"
  fi
  echo "$target: $(grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$target.log" | tr -s ' ' | tr '\n' ' ')"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs under $work/findings/)"
  exit 1
fi
echo "fuzz run passed"
