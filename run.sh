#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) in build/ and runs it on the sample data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF >/dev/null
cmake --build build --parallel
# The game reads its data from the folder it runs in.
data_dir="$PWD"
if [ -d build/sample ]; then
  data_dir="$PWD/build/sample"
fi
cd "$data_dir"
exec "$OLDPWD/build/tessaline" "$@"
