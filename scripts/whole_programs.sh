#!/usr/bin/env bash
# Runs every test program of a build folder whole, as one process, from its own folder as CTest
# does: once in its own order, then shuffled with each seed given. CTest runs each program whole
# too, but in its own order only and split into shards, so a test that only passes after another
# one (a fixture that counts on what an earlier test left, or leaves the game's globals changed)
# can pass there and fail here. Builds nothing: build the test programs first. test.sh does not
# run this script. The CPU seconds each program took in its own order are the figures
# cmake/TestCosts.cmake keeps.
# Usage: scripts/whole_programs.sh [build folder] [seed ...]   (default: build-asan 1 7 42 1234)
#   TSL_FILTER=gtest-filter runs only those tests; TSL_PROGRAMS="a b" only the programs named.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 7 42 1234)
source scripts/test_env.sh
mapfile -t programs < <(find "$build" -type f -perm -u+x -name 'tsl_*_test' | sort)
[ ${#programs[@]} -gt 0 ] || { echo "no test programs in $build" >&2; exit 2; }
failed=()
# The user and system time of each run, added up in whole seconds.
TIMEFORMAT='%0U %0S'
cpu=$(mktemp)
trap 'rm -f "$cpu"' EXIT
for program in "${programs[@]}"; do
  name=${program##*/}
  [ -z "${TSL_PROGRAMS:-}" ] || [[ " $TSL_PROGRAMS " == *" $name "* ]] || continue
  for seed in none "${seeds[@]}"; do
    args=(--gtest_brief=1 --gtest_filter="${TSL_FILTER:-*}")
    [ "$seed" = none ] || args+=(--gtest_shuffle --gtest_random_seed="$seed")
    log="$name.whole-$seed.log"
    if { time (cd "$(dirname "$program")" && "./$name" "${args[@]}" >"$log" 2>&1); } 2>"$cpu"; then
      echo "ok      $name (seed $seed, $(awk '{ print $1 + $2 }' "$cpu") CPU-s)"
    else
      echo "FAILED  $name (seed $seed): $(dirname "$program")/$log"
      grep -E '^\[  FAILED  \]|ERROR: (Address|Leak|Thread)Sanitizer|runtime error' \
        "$(dirname "$program")/$log" | sort -u | head -n 20
      failed+=("$name/$seed")
    fi
  done
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed whole runs (program/seed): ${failed[*]}" >&2
  exit 1
fi
echo "every test program passed whole in $build (own order and seeds ${seeds[*]})"
