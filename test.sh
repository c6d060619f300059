#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs every test, then builds every target of the Release configuration in
# build-release/ (no sanitizers; its tests are not run), and what ./run.sh builds with link-time
# optimization in build-lto/, so that nothing lands that builds or links in one configuration only.
set -euo pipefail
cd "$(dirname "$0")"
# Clones in other folders share the compiler cache: paths are hashed relative to the clone.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
say() { echo "test.sh: $*" >&2; }
started=$SECONDS
jobs=$(nproc)
say "checking the packages the build needs (scripts/deps.sh)"
scripts/deps.sh
say "configuring the sanitizer build in build-asan/"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSL_SANITIZE=ON -DTSL_TESTS=ON >/dev/null
if [ ! -x build-asan/tessaline ]; then
  say "first build: compiling everything and every test with the sanitizers;" \
    "this takes a while (about 15 minutes on a 4-core machine)"
else
  say "building (only what changed is compiled again)"
fi
cmake --build build-asan --parallel "$jobs"
say "sanitizer build done in $((SECONDS - started)) s; running the tests headless ($jobs at a time)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600
# The Release build comes after the tests: a failing test, by far the likelier fault, is reported
# without waiting for a second full compile, and a fault that only this build shows (a link
# that holds in one configuration only) is still caught before the change lands.
tests_done=$SECONDS
say "tests passed; configuring the Release build in build-release/ (every target, no sanitizers, tests not run)"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ ! -x build-release/tessaline ]; then
  say "first Release build: compiling everything again without the sanitizers"
fi
cmake --build build-release --parallel "$jobs"
say "Release build done in $((SECONDS - tests_done)) s"
release_done=$SECONDS
say "building what ./run.sh builds, as it does (link-time optimization), in build-lto/"
cmake -S . -B build-lto -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF -DTSL_LTO=ON >/dev/null
cmake --build build-lto --parallel "$jobs" --target tessaline tsl_sample_data tsl-key
say "link-time optimized build done in $((SECONDS - release_done)) s; all done in $((SECONDS - started)) s"
