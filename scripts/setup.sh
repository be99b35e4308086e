#!/usr/bin/env bash
# Installs every build, test and run dependency from Debian 12 packages.
# Idempotent: only missing packages are installed, so a second run takes seconds.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev libssl-dev libsqlite3-dev libcpp-httplib-dev
  libsimdjson-dev nlohmann-json3-dev
  # cross-compiler that checks the Windows-only code builds (a test, never shipped)
  g++-mingw-w64-x86-64-posix
  # icons drawn inside the app
  fonts-material-design-icons-iconfont
  # the bundled service's translations: the engine and its language pairs (each pair
  # installs both directions). transfuse, a Recommends of apertium, is deliberately left
  # out (installs use --no-install-recommends): with it the HTML mode decodes entities and
  # moves tags, while without it the markup of a mail's HTML comes back byte for byte.
  apertium apertium-eng-spa apertium-eng-cat apertium-fr-es apertium-es-pt apertium-eo-en
  # tests and headless runs
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-1-0 dunst fonts-droid-fallback fonts-dejavu-core
  curl
  # the end-to-end flows (tests/e2e): the accessibility bus and its Python client, which the
  # flows drive the app through; xdotool for keys and clicks; ImageMagick's import for
  # screenshots; python3-dbus for the recording notification service and the secret-service
  # check; iproute2 to bring up the loopback of the flows' private network
  at-spi2-core python3-pyatspi python3-dbus python3-gi xdotool imagemagick iproute2
  # checks run by scripts/test.sh: the layer table (Python) and the formatting (clang-format 14)
  python3 clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
