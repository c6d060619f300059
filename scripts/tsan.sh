#!/usr/bin/env bash
# Builds the test programs of the libraries that run threads with clang and ThreadSanitizer in
# build-tsan/ and runs them: sound buffers with their watcher and refill threads, the mixer,
# pad vibration, data sources and Lua chunks opened from several threads, the log and error
# records, textures filled from another thread, movies decoded on their own thread into
# textures, the loading screen with its worker, and the stage's start on that worker. Any
# reported race fails the run.
# Usage: scripts/tsan.sh [gtest filter]   (default: every test of those programs)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-dev
filter=${1:-*}
jobs=${TSL_JOBS:-3}
programs=(
  engine/app/tsl_engine_app_test engine/input/tsl_engine_input_test engine/io/tsl_engine_io_test
  engine/script/tsl_engine_script_test engine/sound/tsl_engine_sound_test
  platform/audio/tsl_platform_audio_test platform/gpu/tsl_platform_gpu_test
  platform/pad/tsl_platform_pad_test platform/sys/tsl_platform_sys_test
  platform/movie/tsl_platform_movie_test engine/movie/tsl_engine_movie_test game/core/tsl_game_core_test
  game/stage/tsl_game_stage_test
)
echo "Building the threaded tests with ThreadSanitizer in build-tsan/ (the first build takes minutes)..."
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTSL_TSAN=ON -DTSL_TESTS=ON >/dev/null
cmake --build build-tsan --parallel "$jobs" --target "${programs[@]##*/}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
failed=()
for program in "${programs[@]}"; do
  echo "== ${program##*/}"
  # Each program runs from its own folder, as CTest runs it.
  if ! (cd "build-tsan/$(dirname "$program")" && "./${program##*/}" --gtest_brief=1 --gtest_filter="$filter" >"${program##*/}.tsan.log" 2>&1); then
    failed+=("${program##*/}")
    tail -n 60 "build-tsan/$(dirname "$program")/${program##*/}.tsan.log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "ThreadSanitizer runs failed: ${failed[*]} (logs: build-tsan/*/*/*.tsan.log)" >&2
  exit 1
fi
echo "ThreadSanitizer: every threaded test passed without a report."
