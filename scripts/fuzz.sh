#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and fuzzes one of them.
# Usage: scripts/fuzz.sh TARGET [SECONDS]   (TARGET as in tests/fuzz/TARGET; default 600 s)
# The seed corpus comes from the target's seeder (the ordinary build's CTest fixture); new inputs
# that libFuzzer finds go to fuzz-out/TARGET, crashes to fuzz-out/TARGET-crashes.
# TSL_JOBS limits the build's parallel jobs (default: one per core), for machines shared by builds.
# Runs have a memory ceiling, so that a large allocation made from a small input is a finding:
# libFuzzer's -rss_limit_mb=1024 and -malloc_limit_mb=256 by default, changed with
# TSL_FUZZ_RSS_MB and TSL_FUZZ_MALLOC_MB. TSL_FUZZ_FORK=1: see below.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
rss_mb=${TSL_FUZZ_RSS_MB:-1024}
malloc_mb=${TSL_FUZZ_MALLOC_MB:-256}
scripts/deps.sh clang libclang-rt-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTSL_FUZZ=ON -DTSL_SANITIZE=ON -DTSL_TESTS=OFF >/dev/null
jobs=${TSL_JOBS:-$(nproc)}
cmake --build build-fuzz --parallel "$jobs" --target "fuzz_${target}"
seeds="build-fuzz/fuzz-corpus/${target}"
mkdir -p "$seeds" "fuzz-out/${target}" "fuzz-out/${target}-crashes"
# A target's seeder (a program named seed_TARGET, by convention) writes the seed corpus.
if cmake --build build-fuzz --parallel "$jobs" --target "seed_${target}" >/dev/null 2>&1; then
  seeder=$(find build-fuzz -name "seed_${target}" -type f -executable | head -n 1)
  [ -n "$seeder" ] && "$seeder" "$seeds"
fi
# A stop the game makes on purpose (a script value a strict reader cannot use, named with its
# file) ends the process at once, and with it a run of the targets that play the sample stages.
# TSL_FUZZ_FORK=1 runs the inputs in a child process instead, going on after such an end: every
# input that ended a child is kept in the crashes folder, to be replayed and looked at (a
# sanitizer's report there is a finding; the stop's text names its file).
fork=()
[ "${TSL_FUZZ_FORK:-0}" = 1 ] && fork=(-fork=1 -ignore_crashes=1)
"build-fuzz/tests/fuzz/${target}/fuzz_${target}" "${fork[@]}" -max_total_time="$seconds" \
  -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" \
  -artifact_prefix="fuzz-out/${target}-crashes/" "fuzz-out/${target}" "$seeds"
