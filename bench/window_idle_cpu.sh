#!/usr/bin/env bash
# How much CPU a program uses while it waits for a key in the window
# front-end, on a private Xvfb server. Fails above 3% of one core.
#
#   bench/window_idle_cpu.sh [program]      (default: build/bin/console_demo)
#   CORVANTH_FULLSCREEN=1 bench/window_idle_cpu.sh   the same in full screen,
#                                           where the picture is smoothed
set -euo pipefail

program=${1:-build/bin/console_demo}
limit_percent=3
measure_seconds=5

for tool in Xvfb; do
  command -v "$tool" >/dev/null || { echo "window_idle_cpu: $tool is needed" >&2; exit 2; }
done
[[ -x $program ]] || { echo "window_idle_cpu: no program at $program (build it first)" >&2; exit 2; }

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null &
xvfb=$!
read -r -t 10 display <&"$fd" || { echo "window_idle_cpu: Xvfb did not start" >&2; exit 2; }
SDL_AUDIODRIVER=dummy DISPLAY=":$display" CORVANTH_FRONTEND=window CORVANTH_WINDOW_SCALE=2 "$program" &
pid=$!
# The program first, so that it does not see its display vanish.
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT

sleep 3  # the fade-in is over and the program waits for a key
kill -0 "$pid" 2>/dev/null || { echo "window_idle_cpu: the program ended early" >&2; exit 2; }

cpu_ticks() {
  local stat
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks); s0=$(date +%s.%N)
sleep "$measure_seconds"
t1=$(cpu_ticks); s1=$(date +%s.%N)
percent=$(awk -v a="$t0" -v b="$t1" -v x="$s0" -v y="$s1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / (y - x) * 100 }')
echo "window idle CPU: ${percent}% of one core"
awk -v p="$percent" -v limit="$limit_percent" 'BEGIN { exit !(p <= limit) }'
