#!/usr/bin/env bash
# How much CPU a program uses while it sits waiting for a key in the terminal
# front-end. A waiting program must block, not spin: fails above 2% of one core.
#
#   bench/idle_cpu.sh [program]      (default: build/bin/console_demo)
#
# Builds nothing. Runs the program inside a detached tmux session, waits until
# its screen has stopped changing (it is then waiting for input), and reads
# its user and system time from /proc over five seconds.
set -euo pipefail

program=${1:-build/bin/console_demo}
limit_percent=2
measure_seconds=5

if [[ ! -x $program ]]; then
  echo "idle_cpu: no program at $program (build it first)" >&2
  exit 2
fi
if ! command -v tmux >/dev/null; then
  echo "idle_cpu: tmux is needed" >&2
  exit 2
fi

session="idle-cpu-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; }
trap cleanup EXIT

tmux new-session -d -s "$session" -x 100 -y 30 \
  "CORVANTH_FRONTEND=terminal exec $(printf '%q' "$program")"
pid=$(tmux display-message -p -t "$session" '#{pane_pid}')

# Waiting for a key: the screen has not changed for a second (a fade or other
# start-up animation is over). Give up after 20 seconds.
last=""
still=0
for _ in $(seq 1 80); do
  sleep 0.25
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "idle_cpu: the program ended before it waited for a key" >&2
    exit 2
  fi
  screen=$(tmux capture-pane -p -e -t "$session")
  if [[ $screen == "$last" ]]; then
    still=$((still + 1))
    ((still >= 4)) && break
  else
    still=0
    last=$screen
  fi
done

# utime and stime are fields 14 and 15 of /proc/PID/stat; the command name
# (field 2) may hold spaces, so count from after its closing parenthesis.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

ticks_per_second=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks)
start_time=$(date +%s.%N)
sleep "$measure_seconds"
end_ticks=$(cpu_ticks)
end_time=$(date +%s.%N)

percent=$(awk -v t0="$start_ticks" -v t1="$end_ticks" -v s0="$start_time" -v s1="$end_time" \
  -v hz="$ticks_per_second" 'BEGIN { printf "%.2f", (t1 - t0) / hz / (s1 - s0) * 100 }')
echo "idle CPU: ${percent}% of one core"
awk -v p="$percent" -v limit="$limit_percent" 'BEGIN { exit !(p <= limit) }'
