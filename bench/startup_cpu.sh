#!/usr/bin/env bash
# The whole start-up of chronel on a copy of the practice file, beside bare_window, in CPU time:
# perf stat's task-clock of each process (user and kernel time of all its threads, the dynamic
# linker included), from exec until startup_probe ends it at its first wait with the main window
# shown and painted. The same children as startup_instructions.sh: Qt's offscreen platform,
# settings and data folders of their own, a session bus.
#
#   bench/startup_cpu.sh [-n RUNS] BIN-FOLDER [BIN-FOLDER ...]
#
# With several build folders (a baseline and a change), their runs are interleaved, so a change
# in the machine's load falls on all of them alike. Prints the median, the lower and upper
# quartile of each program per folder and chronel's ratio to the bare window. Needs perf.
set -euo pipefail

runs=40
if [ "${1:-}" = "-n" ]; then
  runs=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: startup_cpu.sh [-n RUNS] BIN-FOLDER [BIN-FOLDER ...]" >&2; exit 2; }
bins=()
for b in "$@"; do bins+=("$(cd "$b" && pwd)"); done

source "$(dirname "$0")/startup_children.sh"

# Starts one program as the bench starts it: the rest of the command line runs under the
# offscreen platform, in the work folder's settings, with startup_probe loaded.
launch() {
  startup_environment "$1"
  shift
  rm -f "$work/home/.config/vttimer/vttimer.lock"
  env "${environment[@]}" "$@" >/dev/null 2>&1 || true
}

# Runs one program twice, each time on a fresh copy of its file when it has one (fresh names the
# copy's source; the program's last argument is the copy): once under perf stat for its CPU time,
# once on its own for its wall time. Appends both, in milliseconds, to out and out.wall.
measure() {
  local bin=$1 out=$2 fresh=$3
  shift 3
  local last=${*: -1}
  [ -n "$fresh" ] && cp "$fresh" "$last" && chmod 600 "$last"
  launch "$bin" perf stat -x, -e task-clock -o "$work/stat" "$@"
  local ms
  ms=$(awk -F, '$3 ~ /^task-clock/ { print $1 }' "$work/stat")
  if [ -z "$ms" ]; then
    echo "perf stat gave no task-clock for $*:" >&2
    cat "$work/stat" >&2
    exit 1
  fi
  echo "$ms" >>"$out"
  [ -n "$fresh" ] && cp "$fresh" "$last" && chmod 600 "$last"
  local start=$EPOCHREALTIME
  launch "$bin" "$@"
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }' >>"$out.wall"
}

run_pair() {
  local i=$1 bin=${bins[$1]}
  measure "$bin" "$work/chronel$i" "$bin/Sample.tdb" "$bin/chronel" "$work/Practice.tdb"
  measure "$bin" "$work/bare$i" "" "$bin/bare_window"
}

# One round first of each, to fill the caches; then the measured rounds.
for i in "${!bins[@]}"; do
  run_pair "$i"
  rm -f "$work/chronel$i" "$work/bare$i" "$work/chronel$i.wall" "$work/bare$i.wall"
done
for ((r = 0; r < runs; r++)); do
  for i in "${!bins[@]}"; do run_pair "$i"; done
done

quartiles() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    printf "%.2f %.2f %.2f", v[int((NR + 3) / 4)], (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[int((3 * NR + 3) / 4)]
  }'
}
report() {
  local suffix=$1
  read -r cl cm cu <<<"$(quartiles "$work/chronel$i$suffix")"
  read -r bl bm bu <<<"$(quartiles "$work/bare$i$suffix")"
  awk -v cl="$cl" -v cm="$cm" -v cu="$cu" -v bl="$bl" -v bm="$bm" -v bu="$bu" 'BEGIN {
    printf "  chronel, practice file: %6.2f (%.2f - %.2f)\n", cm, cl, cu
    printf "  bare_window:            %6.2f (%.2f - %.2f)\n", bm, bl, bu
    printf "  ratio:                  %6.2f\n", cm / bm
  }'
}
echo "over $runs runs, in ms: median (lower quartile - upper quartile)"
for i in "${!bins[@]}"; do
  echo "${bins[$i]}"
  echo " CPU time (task-clock):"
  report ""
  echo " wall time (a run of its own, from fork to exit):"
  report .wall
done
