# Sourced by scripts/sanitize.sh and scripts/fuzz.sh, which share one build: installs clang and
# its runtimes, sets `build` (build-asan/, or TINTARA_ASAN_BUILD_DIR) and `norandom` (the command
# prefix that turns address-space randomisation off, which the sanitizers' memory layout needs on
# newer kernels), and gives asan_build TARGET... (everything when none): clang, AddressSanitizer
# and UndefinedBehaviorSanitizer stopping at the first report, the fuzz targets included (the
# benchmarks left out: nothing runs them under the sanitizers). It is optimised lightly, with line
# tables for debug information: the sanitizers' reports name the file and line of every frame all
# the same, and the build takes half the time. Each step prints its time.
source "$root/scripts/steps.sh"
step "set-up (clang)" "$root/scripts/setup.sh" "$root/scripts/sanitize-packages.txt"
build="${TINTARA_ASAN_BUILD_DIR:-$root/build-asan}"
norandom=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi

asan_build() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" -DCMAKE_C_FLAGS="-fno-sanitize-recover=all" \
    -DTINTARA_SANITIZE=address,undefined -DTINTARA_FUZZ=ON >/dev/null
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$build" -j "$(nproc)" "${targets[@]}"
}
