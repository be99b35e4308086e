#!/usr/bin/env bash
# Runs one end-to-end flow in a sandbox of its own: a private network (so the bundled service
# can listen on the app's default address, 127.0.0.1:8870, without meeting any other copy),
# a virtual X display, a private session bus with the accessibility bus on it, and an
# unlocked secret service. Usage: sandbox.sh FLOW (the remaining settings come from the
# environment ctest gives: TARNWICK_APP, TARNWICK_SERVICE, TARNWICK_E2E_OUT).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# The display comes first, outside the private network (the app reaches it through its
# socket file). Xvfb's own -displayfd can hand two servers started at the same moment the
# same number, so a number is picked here and tried until a server of this run owns it.
start_display() {
  for _ in $(seq 1 20); do
    local number=$((100 + RANDOM % 800))
    [ -e "/tmp/.X${number}-lock" ] && continue
    # -noreset: the probe below is the first client to leave, and a reset would take the
    # socket away for a moment just as the app connects.
    Xvfb ":$number" -screen 0 1400x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
      # Ours when its lock file names this server and it answers.
      if [ "$({ tr -d ' ' <"/tmp/.X${number}-lock"; } 2>/dev/null)" = "$xvfb_pid" ] &&
        DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$number"
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
  done
  echo "no virtual display could be started" >&2
  return 1
}

if [ -z "${TARNWICK_E2E_INNER:-}" ]; then
  sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-e2e.XXXXXX")
  xvfb_pid=""
  stop_display() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$sandbox"
  }
  trap stop_display EXIT
  start_display
  export TARNWICK_E2E_INNER="$sandbox"
  # A private network when the machine allows one (as root, or in a user namespace of its
  # own); otherwise the real loopback, which ctest then keeps to one flow at a time.
  if unshare -n true 2>/dev/null; then
    TARNWICK_E2E_NETNS=1 unshare -n "$0" "$@" && status=0 || status=$?
  elif unshare -rn true 2>/dev/null; then
    TARNWICK_E2E_NETNS=1 unshare -rn "$0" "$@" && status=0 || status=$?
  else
    "$0" "$@" && status=0 || status=$?
  fi
  exit "$status"
fi

sandbox="$TARNWICK_E2E_INNER"
if [ -n "${TARNWICK_E2E_NETNS:-}" ]; then
  ip link set lo up # a private network starts with its loopback down
fi
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" TARNWICK_E2E_WORK="$sandbox"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export PYTHONDONTWRITEBYTECODE=1 # keeps the source folder clean

dbus-run-session -- bash -c '
  eval "$(printf %s tarnwick-e2e | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  # Starts the accessibility bus before the app, so the app finds it at once.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null
  exec /usr/bin/python3 "$0/flows.py" "$@"
' "$here" "$@" 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" \
  -e "Successfully activated" -e "SpiRegistry daemon" >&2)
