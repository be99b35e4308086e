#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, headless, with a private session bus and an
# unlocked secret service so the credential-store tests use the real thing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The house rules first: folders depend one way, and the C++ files are as clang-format makes them.
python3 scripts/check_layers.py
bash scripts/check_format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build

sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_RUNTIME_DIR="$sandbox/runtime" QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=halt_on_error=1
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

dbus-run-session -- bash -c '
  eval "$(printf %s tarnwick-tests | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  ctest --test-dir build --output-on-failure -j2 --timeout 600
'
