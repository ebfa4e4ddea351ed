# Sourced by the start-up benches (startup_instructions.sh, startup_cpu.sh): the folder the
# children run in, removed on exit, with settings, data and runtime folders of their own; a session
# bus of their own when none is given; and startup_environment BIN-FOLDER, which sets the array
# environment to what each child runs under (Qt's offscreen platform, those folders, startup_probe
# from that build ending it at its first wait with the main window shown and painted).

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null || true' EXIT
mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/runtime"
chmod 700 "$work/runtime"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  bus=$(dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
  bus_pid=$(sed -n 2p <<<"$bus")
fi

startup_environment() {
  environment=(QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/home/.config"
               XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
               LD_PRELOAD="$1/libstartup_probe.so")
}
