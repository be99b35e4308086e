#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, headless (scripts/headless_ctest.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The house rules first: folders depend one way, and the C++ files are as clang-format makes them.
python3 scripts/check_layers.py
bash scripts/check_format.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build

bash scripts/headless_ctest.sh build --output-on-failure -j2 --timeout 600
