#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs every test, then builds every target of the Release configuration in
# build-release/ (no sanitizers) and runs every test there too, and builds what ./run.sh builds
# with link-time optimization in build-lto/: a test that passes in one build type only, a golden
# picture or frame hash that differs between them, or a target that builds or links in one
# configuration only cannot land.
set -euo pipefail
cd "$(dirname "$0")"
# Clones in other folders share the compiler cache: paths are hashed relative to the clone.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
say() { echo "test.sh: $*" >&2; }
started=$SECONDS
# Each step says its CPU time (user and system, in minutes): `times` gives what this script's
# finished children used so far, and `measure` sets $cost to the growth since its last call.
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
cpu_now=0
cost=""
measure() {
  local before=$cpu_now
  times >"$cpu_file"
  cpu_now=$(tail -n 1 "$cpu_file" | awk '{ n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%d", n }')
  cost="$(((cpu_now - before) / 60)).$(((cpu_now - before) % 60 / 6)) CPU-minutes"
}
jobs=$(nproc)
say "checking the packages the build needs (scripts/deps.sh)"
scripts/deps.sh
say "configuring the sanitizer build in build-asan/"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSL_SANITIZE=ON -DTSL_TESTS=ON >/dev/null
if [ ! -x build-asan/tessaline ]; then
  say "first build: compiling everything and every test with the sanitizers;" \
    "this takes a while (without a compiler cache, about 120 CPU-minutes for the whole run: 30 minutes on 4 cores)"
else
  say "building (only what changed is compiled again)"
fi
cmake --build build-asan --parallel "$jobs"
measure
say "sanitizer build done in $((SECONDS - started)) s, $cost; running the tests headless ($jobs at a time)"
source scripts/test_env.sh
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600
# The Release build comes after the sanitizer run: a failing test, by far the likelier fault, is
# reported without waiting for a second full compile. Its own run then catches what only the
# optimized build shows: code that reads freed or uninitialised memory the sanitizers' allocator
# happens to hide, pictures and hashes that depend on floating-point contraction, a link that
# holds in one configuration only.
tests_done=$SECONDS
measure
say "sanitizer tests passed in $((SECONDS - started)) s, $cost; configuring the Release build in build-release/"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=ON >/dev/null
if [ ! -x build-release/tessaline ]; then
  say "first Release build: compiling everything again without the sanitizers"
fi
cmake --build build-release --parallel "$jobs"
measure
say "Release build done in $((SECONDS - tests_done)) s, $cost; running the tests there ($jobs at a time)"
ctest --test-dir build-release --output-on-failure --parallel "$jobs" --timeout 600
measure
say "Release tests passed, $cost"
release_done=$SECONDS
say "building what ./run.sh builds, as it does (link-time optimization), in build-lto/"
cmake -S . -B build-lto -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF -DTSL_LTO=ON >/dev/null
cmake --build build-lto --parallel "$jobs" --target tessaline tsl_sample_data tsl-key
measure
say "link-time optimized build done in $((SECONDS - release_done)) s, $cost;" \
  "all done in $((SECONDS - started)) s, $((cpu_now / 60)) CPU-minutes in all"
