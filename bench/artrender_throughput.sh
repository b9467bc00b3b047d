#!/bin/sh
# Throughput of artrender beside ansilove on the same ANSI files: files per
# second and MB/s, one process per file on one core, then artrender -j on
# all cores. Both draw 8-pixel cells (ansilove's default). Uses ansilove if
# it is on PATH; installs nothing.
#   bench/artrender_throughput.sh [BUILD_DIR] [CORPUS_DIR] [ROUNDS]
set -eu
build=${1:-build}
corpus=${2:-../shared/corpus}
rounds=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ls "$corpus"/*.ANS "$corpus"/*.ans 2>/dev/null > "$work/files" || true
count=$(wc -l < "$work/files")
bytes=$(cat "$work/files" | tr '\n' '\0' | xargs -0 cat | wc -c)
now() { date +%s.%N; }
report() {  # label seconds files
  awk -v l="$1" -v s="$2" -v n="$3" -v b="$bytes" -v r="$rounds" \
    'BEGIN { printf "%-34s %8.1f files/s %8.2f MB/s\n", l, n * r / s, b * r / s / 1e6 }'
}
echo "$count files, $bytes bytes, $rounds rounds"
per_file() {  # label command...
  label=$1; shift
  start=$(now)
  i=0
  while [ $i -lt "$rounds" ]; do
    while read -r f; do taskset -c 0 "$@" "$f" >/dev/null 2>&1 || true; done < "$work/files"
    i=$((i + 1))
  done
  report "$label" "$(echo "$(now) - $start" | bc -l)" "$count"
}
per_file "artrender, a process a file, 1 core" "$build/bin/artrender" --mode canvas --font 8 -o "$work"
if command -v ansilove >/dev/null; then
  per_file "ansilove, a process a file, 1 core" ansilove -q -o "$work/al.png"
fi
for j in 1 $(nproc); do
  start=$(now)
  i=0
  while [ $i -lt "$rounds" ]; do
    tr '\n' '\0' < "$work/files" | xargs -0 "$build/bin/artrender" --mode canvas --font 8 -j "$j" -o "$work" 2>/dev/null
    i=$((i + 1))
  done
  report "artrender -j $j, one run for all" "$(echo "$(now) - $start" | bc -l)" "$count"
done
