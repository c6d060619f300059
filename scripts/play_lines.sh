#!/usr/bin/env bash
# Lists the lines of the game's own code (game/*.cpp, test files left out) that run while the game
# plays: builds the end-to-end test program and the programs it starts with gcc's line coverage
# in build-cover/, runs it (it plays the real game on the sample data: the title, every sample
# stage and fight, the demo) in shards side by side, and asks gcov which lines ran. Prints one
# `file:line` a line, sorted; scripts/break_sweep.py --lines-from reads that list.
#
# Usage: scripts/play_lines.sh [OUTPUT] [JOBS] [SHARDS]
#   OUTPUT: where the list goes (default build-cover/play_lines.txt)
#   JOBS:   compile jobs and shards run at once (default 4)
#   SHARDS: how many pieces the end-to-end program is split into (default 16)
# A shard that fails does not stop the list: its lines up to the failure still count.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build-cover/play_lines.txt}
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
say "building tsl_e2e_test with coverage in $build/"
cmake --build "$build" --parallel "$jobs" --target tsl_e2e_test
# Only the end-to-end run counts (the sample data build also ran game code: the demo recorder).
find "$build" -name '*.gcda' -delete
say "running tsl_e2e_test in $shards shards, $jobs at a time"
source scripts/test_env.sh
logs=$build/play_lines_logs
rm -rf "$logs" && mkdir -p "$logs"
started=$SECONDS
for ((i = 0; i < shards; i++)); do
  echo "$i"
done | xargs -P "$jobs" -I{} sh -c \
  'GTEST_TOTAL_SHARDS='"$shards"' GTEST_SHARD_INDEX={} "$0" >"$1/shard{}.log" 2>&1 || echo "play_lines.sh: shard {} failed (see $1/shard{}.log)" >&2' \
  "$build/tests/e2e/tsl_e2e_test" "$logs"
say "end-to-end run took $((SECONDS - started)) s; reading the coverage"

# gcov's JSON report of every game object: the lines with a count above zero.
find "$build/game" -name '*.gcda' -path '*_objects.dir/*' >"$build/play_lines_gcda.txt"
python3 - "$root" "$build/play_lines_gcda.txt" "$out" <<'EOF'
import gzip, json, os, subprocess, sys
root, listing, out = sys.argv[1], sys.argv[2], sys.argv[3]
lines = set()
for gcda in open(listing).read().split():
    gcda = os.path.abspath(gcda)
    report = subprocess.run(["gcov", "--json-format", "--stdout", gcda], cwd=os.path.dirname(gcda),
                            capture_output=True, check=True).stdout
    for chunk in report.splitlines():
        if not chunk.strip():
            continue
        report = json.loads(chunk)
        # Paths are relative to the folder the compiler ran in (ccache's base folder rewrites them).
        base = report.get("current_working_directory", root)
        for f in report["files"]:
            path = os.path.relpath(os.path.normpath(os.path.join(base, f["file"])), root)
            if not path.startswith("game/") or not path.endswith(".cpp") or path.endswith("_test.cpp"):
                continue
            for line in f["lines"]:
                if line["count"] > 0:
                    lines.add((path, line["line_number"]))
os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
with open(out, "w") as o:
    for path, n in sorted(lines):
        o.write(f"{path}:{n}\n")
print(f"play_lines.sh: {len(lines)} lines of {len({p for p, _ in lines})} files ran; listed in {out}",
      file=sys.stderr)
EOF
