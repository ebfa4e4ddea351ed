#!/usr/bin/env bash
# The whole start-up of chronel on a copy of the practice file, beside bare_window, counted in
# instructions with valgrind's callgrind: the same children mainwindow_bench's process runs start
# (Qt's offscreen platform, settings and data folders of their own, a session bus, startup_probe
# ending each at its first wait with the main window shown and painted), each run once first to
# fill the caches. Instruction counts do not stretch with the machine's load as times do.
#
#   bench/startup_instructions.sh build/release/bin [profile-folder]
#
# Prints both counts and their ratio; with a profile folder, keeps the two callgrind profiles there
# (read them with callgrind_annotate --inclusive=yes). Needs valgrind.
set -euo pipefail

bin=$(cd "${1:?usage: startup_instructions.sh BIN-FOLDER [PROFILE-FOLDER]}" && pwd)
keep=${2:-}
source "$(dirname "$0")/startup_children.sh"
startup_environment "$bin"

# Runs one program under callgrind after a first run of its own; prints its instruction count.
count() {
  local name=$1
  shift
  cp "$bin/Sample.tdb" "$work/Practice.tdb"
  chmod 600 "$work/Practice.tdb"
  env "${environment[@]}" "$@" >/dev/null 2>&1 || true
  rm -f "$work/home/.config/vttimer/vttimer.lock"
  env "${environment[@]}" valgrind --tool=callgrind --trace-children=no \
    --callgrind-out-file="$work/$name.callgrind" "$@" >"$work/$name.log" 2>&1 || true
  rm -f "$work/home/.config/vttimer/vttimer.lock"
  local total
  total=$(grep -o 'Collected : [0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)
  if [ -z "$total" ]; then
    echo "$name did not run under callgrind:" >&2
    cat "$work/$name.log" >&2
    exit 1
  fi
  [ -n "$keep" ] && mkdir -p "$keep" && cp "$work/$name.callgrind" "$keep/"
  echo "$total"
}

chronel=$(count chronel "$bin/chronel" "$work/Practice.tdb")
bare=$(count bare_window "$bin/bare_window")
awk -v c="$chronel" -v b="$bare" 'BEGIN {
  printf "chronel, practice file: %.1f M instructions\n", c / 1e6
  printf "bare_window:            %.1f M instructions\n", b / 1e6
  printf "ratio:                  %.2f\n", c / b
}'
