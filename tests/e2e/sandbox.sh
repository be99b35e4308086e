#!/usr/bin/env bash
# Runs one end-to-end flow in a sandbox of its own: a private network (so the bundled service
# can listen on the app's default address, 127.0.0.1:8870, without meeting any other copy),
# a virtual X display, a private session bus with the accessibility bus on it, and an
# unlocked secret service. Usage: sandbox.sh FLOW (the remaining settings come from the
# environment ctest gives: TARNWICK_APP, TARNWICK_SERVICE, TARNWICK_E2E_OUT).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# A private network namespace when the machine allows one; otherwise the real loopback, which
# ctest then keeps to one flow at a time.
if [ -z "${TARNWICK_E2E_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  TARNWICK_E2E_NETNS=1 exec unshare -n "$0" "$@"
fi
if [ -n "${TARNWICK_E2E_NETNS:-}" ]; then
  ip link set lo up
fi

sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-e2e.XXXXXX")
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$sandbox"
}
trap cleanup EXIT
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" TARNWICK_E2E_WORK="$sandbox"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# Xvfb picks a free display itself and writes its number to the descriptor given.
exec 7>"$sandbox/display"
Xvfb -displayfd 7 -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 7>&-
for _ in $(seq 1 100); do
  [ -s "$sandbox/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$sandbox/display")"

dbus-run-session -- bash -c '
  eval "$(printf %s tarnwick-e2e | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  # Starts the accessibility bus before the app, so the app finds it at once.
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null
  exec /usr/bin/python3 ${TARNWICK_E2E_SCRIPT:-"$0/flows.py"} "$@"
' "$here" "$@" 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" \
  -e "Successfully activated" -e "SpiRegistry daemon" >&2)
