#!/usr/bin/env bash
# Runs one GoogleTest program, or one shard of it (GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX in the
# environment), as one CTest test. A whole program costs one process start instead of one per
# test, which under the sanitizers, with the sample data loaded, is most of a small test's cost.
#
# What it prints is what a failure needs and no more: the output of every test that failed, the
# output of the test that was running when the program died or ran out of time, and everything
# printed outside a test (the summary with the failed tests' names, a leak report at exit).
# The output of tests that passed is left out.
#
# Usage: run_test_program.sh SECONDS PROGRAM [ARGUMENT ...]
#   SECONDS: the time the program may take; past it the program is ended and the test that was
#   running is named. Keep it under CTest's own timeout, which would end this script unheard.
set -u
limit=$1
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout --kill-after=10 "$limit" "$@" >"$out" 2>&1
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "run_test_program.sh: $* ran out of its $limit seconds" >>"$out"
elif [ "$status" -gt 1 ]; then
  # GoogleTest ends with 1 when a test failed; anything else is a death (a signal, a sanitizer).
  echo "run_test_program.sh: $* ended with status $status" >>"$out"
fi
awk '
  # A test prints from its RUN line to its OK, SKIPPED or FAILED line.
  /^\[ RUN      \] / { block = $0 "\n"; inside = 1; next }
  inside && /^\[       OK \] / { inside = 0; block = ""; next }
  inside && /^\[  SKIPPED \] / { print; inside = 0; block = ""; next }
  inside {
    block = block $0 "\n"
    if ($0 ~ /^\[  FAILED  \] /) { printf "%s", block; inside = 0; block = "" }
    next
  }
  { print }
  # A test still open at the end is the one the program died in: its output is the clue.
  END { if (inside) printf "%s", block }
' "$out"
exit "$status"
