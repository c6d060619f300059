#!/usr/bin/env bash
# Prints the processor share the game uses while it idles: runs build/tessaline headless (offscreen
# video, dummy audio, a throw-away home folder) for SECONDS (20 by default) after its window is
# up, and reports the user and system time of all its threads as a percentage of one core.
# Usage: scripts/idle_cpu.sh [SECONDS] [BUILD_DIR]   (BUILD_DIR defaults to build/, built Release
# as ./run.sh builds it when the program is missing)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${2:-build}
if [ ! -x "$build/tessaline" ]; then
  echo "idle_cpu: building $build/tessaline (Release) ..." >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTSL_TESTS=OFF >/dev/null
  cmake --build "$build" --target tessaline >/dev/null
fi
exe=$(cd "$build" && pwd)/tessaline
home=$(mktemp -d)
cleanup() {
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

cd "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DOCUMENTS_DIR= SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$exe" >"$home/stdout.txt" 2>&1 &
pid=$!

# The window is up once the application has logged the display modes a second time.
log="$home/Documents/VELM WORKS/Tessaline/tsl_trial.log"
for _ in $(seq 1 600); do
  if [ -f "$log" ] && [ "$(grep -c '^\[Display Settings\]' "$log" 2>/dev/null)" -ge 2 ]; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || { echo "idle_cpu: the game ended early" >&2; exit 1; }
  sleep 0.1
done
sleep 1  # let start-up work settle

ticks() {  # user + system clock ticks of the whole process
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
hz=$(getconf CLK_TCK)
start_ticks=$(ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ticks=$(ticks)
end_ns=$(date +%s%N)
awk -v t=$((end_ticks - start_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.1f %% of one core over %s s headless\n", 100 * t / hz / (ns / 1e9), s }'
