#!/usr/bin/env bash
# Sets up and builds Tarnwick, starts the bundled mail service with a demo account and opens
# the app against it. The demo password is made up on the first run and kept beside the
# demo database (readable only by you); it is printed so you can sign in.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build --target tarnwick tarnwick-service

data="${XDG_DATA_HOME:-$HOME/.local/share}/tarnwick-demo"
mkdir -p "$data"
chmod 700 "$data"
if [ ! -s "$data/demo-password" ]; then
  (umask 077; head -c 12 /dev/urandom | base64 | tr -d '/+=' > "$data/demo-password")
fi
email="${TARNWICK_DEMO_EMAIL:-demo@tarnwick.test}"
password=$(cat "$data/demo-password")

build/service/tarnwick-service --db "$data/service.db" \
  --demo-email "$email" --demo-password "$password" --deliver-every 90 &
service=$!
trap 'kill $service 2>/dev/null || true' EXIT

echo
echo "Tarnwick demo account:  $email"
echo "Password:               $password"
echo

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start this from a desktop session (or under xvfb-run)." >&2
fi
build/client/tarnwick
