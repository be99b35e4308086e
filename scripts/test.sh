#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, headless, under AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test_sanitized.sh): every suite, the end-to-end flows
# included, so a memory or undefined-behaviour fault anywhere fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The house rules first: folders depend one way, and the C++ files are as clang-format makes them.
python3 scripts/check_layers.py
bash scripts/check_format.sh
bash scripts/test_sanitized.sh
