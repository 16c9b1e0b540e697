#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test, the database tests on SQLite
# and on a throwaway PostgreSQL server that this script starts and always stops.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD=${TY3_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DTY3_WERROR=ON -DTY3_BUILD_TESTS=ON -DTY3_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

export TY3_TEST_PGBASE=""
cleanup() { bash scripts/pg-stop.sh "$TY3_TEST_PGBASE"; }
trap cleanup EXIT
pgenv=$(bash scripts/pg-start.sh)
eval "$pgenv"

export QT_QPA_PLATFORM=offscreen
# The watchdog times a test function with all its rows, on a machine running every test at once:
# it is there to end a hang with a stack trace before ctest's own limit, not to time the work.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-300000}
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j"$(nproc)" --timeout 900 "$@"
