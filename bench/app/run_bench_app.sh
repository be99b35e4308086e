#!/usr/bin/env bash
# Runs bench_app in a private network (the app signs in only to the bundled service's default
# address, 127.0.0.1:8870, which no other copy may hold) and a private session bus with an
# unlocked secret service, as the app's credential vault needs. Arguments go to bench_app:
#   bash bench/app/run_bench_app.sh build-release/bench/app/bench_app \
#       build-release/service/tarnwick-service DEMO_DATABASE [IDLE_SECONDS] [STARTS]
set -euo pipefail
if [ -z "${TARNWICK_BENCH_NETNS:-}" ]; then
  export TARNWICK_BENCH_NETNS=1
  if unshare -n true 2>/dev/null; then
    exec unshare -n "$0" "$@"
  fi
  exec unshare -rn "$0" "$@"
fi
ip link set lo up # a private network starts with its loopback down
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
mkdir -p "$runtime/home"
export XDG_RUNTIME_DIR="$runtime" HOME="$runtime/home"
unset DBUS_SESSION_BUS_ADDRESS
# The end-to-end tests' notification service stands in for the desktop's, so a delivery's
# desktop notification costs what it costs on a desktop.
recorder="$(cd "$(dirname "$0")/../../tests/e2e" && pwd)/notification_recorder.py"
dbus-run-session -- bash -c '
  eval "$(printf %s tarnwick-bench | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  /usr/bin/python3 "$0" "$XDG_RUNTIME_DIR/notifications.jsonl" &
  sleep 1
  exec "$@"
' "$recorder" "$@" 2> >(grep -v "Failed to set fd limit" >&2)
