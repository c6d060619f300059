#!/usr/bin/env bash
# Lists lines of the game's own code (game/, test files left out) from a coverage build: either the
# lines of game/*.cpp that run while the game plays, or the lines of game/ that no test runs at all.
#
# The default: builds the end-to-end test program and the programs it starts with gcc's line
# coverage in build-cover/, runs it (it plays the real game on the sample data: the title, every
# sample stage and fight, the demo) in shards side by side, and asks gcov which lines ran. Prints
# one `file:line` a line, sorted; scripts/break_sweep.py --lines-from reads that list.
#
# --unrun: builds every test program instead, runs the whole suite through CTest, and lists the
# lines of game/*.cpp and game/*.h that gcov counts as code and that no test ran even once. A break
# on such a line fails no test, whatever it does: each is a path a test should reach, or code that
# cannot run.
#
# Usage: scripts/play_lines.sh [--unrun] [OUTPUT] [JOBS] [SHARDS]
#   OUTPUT: where the list goes (default build-cover/play_lines.txt, or build-cover/unrun_lines.txt)
#   JOBS:   compile jobs and shards (or CTest tests) run at once (default 4)
#   SHARDS: how many pieces the end-to-end program is split into (default 16)
# A shard or test that fails does not stop the list: its lines up to the failure still count.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
unrun=0
if [[ ${1:-} == --unrun ]]; then
  unrun=1
  shift
fi
if ((unrun)); then out=${1:-build-cover/unrun_lines.txt}; else out=${1:-build-cover/play_lines.txt}; fi
jobs=${2:-4}
shards=${3:-16}
build=build-cover
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
say() { echo "play_lines.sh: $*" >&2; }

# -O1 keeps the run quick and the line table close to the source. TSL_COVERAGE_DUMP makes the
# end-to-end test's forked game processes write their counts before their quick exit.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=ON \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS="--coverage -DTSL_COVERAGE_DUMP" \
  -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
source scripts/test_env.sh
started=$SECONDS
if ((unrun)); then
  say "building every test program with coverage in $build/"
  cmake --build "$build" --parallel "$jobs"
  # The sample data build ran game code (the demo recorder); only the tests count.
  find "$build" -name '*.gcda' -delete
  say "running the whole suite, $jobs tests at a time"
  ctest --test-dir "$build" -j "$jobs" --timeout 900 >"$build/unrun_lines_ctest.log" 2>&1 ||
    say "some tests failed (see $build/unrun_lines_ctest.log)"
  # Game code is compiled into the game's object libraries and, in unity builds, into test programs.
  find "$build" -name '*.gcda' >"$build/play_lines_gcda.txt"
else
  say "building tsl_e2e_test with coverage in $build/"
  cmake --build "$build" --parallel "$jobs" --target tsl_e2e_test
  # Only the end-to-end run counts (the sample data build also ran game code: the demo recorder).
  find "$build" -name '*.gcda' -delete
  say "running tsl_e2e_test in $shards shards, $jobs at a time"
  logs=$build/play_lines_logs
  rm -rf "$logs" && mkdir -p "$logs"
  for ((i = 0; i < shards; i++)); do
    echo "$i"
  done | xargs -P "$jobs" -I{} sh -c \
    'GTEST_TOTAL_SHARDS='"$shards"' GTEST_SHARD_INDEX={} "$0" >"$1/shard{}.log" 2>&1 || echo "play_lines.sh: shard {} failed (see $1/shard{}.log)" >&2' \
    "$build/tests/e2e/tsl_e2e_test" "$logs"
  find "$build/game" -name '*.gcda' -path '*_objects.dir/*' >"$build/play_lines_gcda.txt"
fi
say "the run took $((SECONDS - started)) s; reading the coverage"

# gcov's JSON report of every object: each line's highest count over all of them.
python3 - "$root" "$build/play_lines_gcda.txt" "$out" "$unrun" "$jobs" <<'EOF2'
import json, os, subprocess, sys
from concurrent.futures import ThreadPoolExecutor
root, listing, out, unrun, jobs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1", int(sys.argv[5])
wanted = (".cpp", ".h") if unrun else (".cpp",)


def counts(gcda):
    gcda = os.path.abspath(gcda)
    report = subprocess.run(["gcov", "--json-format", "--stdout", gcda], cwd=os.path.dirname(gcda),
                            capture_output=True, check=True).stdout
    found = []
    for chunk in report.splitlines():
        if not chunk.strip():
            continue
        report = json.loads(chunk)
        # Paths are relative to the folder the compiler ran in (ccache's base folder rewrites them).
        base = report.get("current_working_directory", root)
        for f in report["files"]:
            path = os.path.relpath(os.path.normpath(os.path.join(base, f["file"])), root)
            name = os.path.basename(path)
            if (not path.startswith("game/") or not path.endswith(wanted) or name.endswith("_test.cpp")
                    or name.endswith("_test_support.h")):
                continue
            found += [(path, line["line_number"], line["count"]) for line in f["lines"]]
    return found


best = {}
with ThreadPoolExecutor(jobs) as pool:
    for found in pool.map(counts, open(listing).read().split()):
        for path, n, count in found:
            best[(path, n)] = max(best.get((path, n), 0), count)
lines = sorted(k for k, count in best.items() if (count == 0) == unrun)
os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
with open(out, "w") as o:
    for path, n in lines:
        o.write(f"{path}:{n}\n")
what = "no test ran" if unrun else "ran"
print(f"play_lines.sh: {len(lines)} lines of {len({p for p, _ in lines})} files {what}; listed in {out}",
      file=sys.stderr)
EOF2
