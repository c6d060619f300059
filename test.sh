#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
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
say "build done in $((SECONDS - started)) s; running the tests headless ($jobs at a time)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd build-asan
ctest --output-on-failure --parallel "$jobs" --timeout 600
