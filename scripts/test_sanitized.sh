#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize
# and runs the test suite on it, headless (the README's test command calls it). Arguments
# select tests as ctest's do (for example `-L service`); only what those tests need is then
# built. The benchmark programs are built too, so a change that breaks one fails the run.
# Any sanitizer report fails the run, also one from a process a test starts (the bundled
# service, an end-to-end flow's app): every report is written to a file of its own, and the
# run fails when one exists.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON \
  -DTARNWICK_BENCHMARKS=ON >/dev/null
selection=("$@")
if [ ${#selection[@]} -eq 0 ]; then
  cmake --build build-sanitize
else
  # Each test is the program of the same name; the service tests also start the service.
  mapfile -t programs < <(ctest --test-dir build-sanitize -N "${selection[@]}" |
    sed -n 's/^ *Test *#[0-9]*: *//p')
  cmake --build build-sanitize --target tarnwick-service "${programs[@]}"
fi

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Leaks are checked; scripts/lsan_system.supp names the system libraries whose memory is
# still held at exit by design, and nothing of ours.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_system.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"

# Every suite, the end-to-end flows too: their app and service run instrumented, and a report
# of either is caught through its log file like any other.
status=0
bash scripts/headless_ctest.sh build-sanitize "${selection[@]}" --output-on-failure -j2 \
  --timeout 1200 ||
  status=$?
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
