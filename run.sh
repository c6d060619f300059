#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) in build/ and runs it on the sample data.
set -euo pipefail
cd "$(dirname "$0")"
# Clones in other folders share the compiler cache: paths are hashed relative to the clone.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
say() { echo "run.sh: $*" >&2; }
started=$SECONDS
say "checking the packages the build needs (scripts/deps.sh)"
scripts/deps.sh
say "configuring the Release build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF -DTSL_LTO=ON >/dev/null
if [ ! -x build/tessaline ]; then
  say "first build: compiling the engine, the game, the data kit and the sample data;" \
    "this takes several minutes (about 5 on a 4-core machine)"
else
  say "building (only what changed is compiled again)"
fi
# Only what a run needs: the game, the sample data set with the data kit programs that make it, and
# tsl-key for the original game's data. `cmake --build build` builds the remaining tools and libraries.
cmake --build build --parallel --target tessaline tsl_sample_data tsl-key
say "build done in $((SECONDS - started)) s"
# The game reads its data from the folder it runs in.
data_dir="$PWD"
if [ -d build/sample ]; then
  data_dir="$PWD/build/sample"
fi
say "starting build/tessaline in $data_dir"
cd "$data_dir"
exec "$OLDPWD/build/tessaline" "$@"
