#!/usr/bin/env bash
# Runs ctest in BUILD_DIR headless, with a private session bus and an unlocked secret
# service so the credential-store tests use the real thing. Further arguments go to ctest.
# Usage: bash scripts/headless_ctest.sh BUILD_DIR [ctest arguments]
set -euo pipefail
build_dir=$(realpath "$1")
shift

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1}
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- bash -c '
  eval "$(printf %s tarnwick-tests | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  ctest --test-dir "$0" "$@"
' "$build_dir" "$@"
