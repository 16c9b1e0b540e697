#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test, the database tests on SQLite
# and on a throwaway PostgreSQL server that this script starts and always stops.
#
#   bash scripts/test.sh [--skip postgres] [--skip small-disk] [ctest arguments...]
#
# Every test runs and what it needs is required: the PostgreSQL server this script starts, root
# for the tests that mount a small disk, the tools setup.sh installs. Without one of them those
# tests fail. --skip leaves them out on purpose (they are then skipped, not failed); the end of
# the run names every test function that was skipped, and a skip nobody asked for fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

skips=()
ctest_args=()
while (($#)); do
  case $1 in
    --skip | --skip=*)
      if [ "$1" = --skip ]; then
        [ $# -ge 2 ] || { echo "test.sh: --skip needs what to leave out" >&2; exit 2; }
        what=$2
        shift
      else
        what=${1#--skip=}
      fi
      case $what in
        postgres | small-disk) skips+=("$what") ;;
        *) echo "test.sh: --skip takes postgres or small-disk, not '$what'" >&2; exit 2 ;;
      esac
      ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done
skip_list=$(IFS=,; echo "${skips[*]:-}")

bash scripts/setup.sh

BUILD=${TY3_TEST_BUILD_DIR:-build-test}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
  -DTY3_WERROR=ON -DTY3_BUILD_TESTS=ON -DTY3_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

# The tests learn what was left out on purpose from this variable alone.
export TY3_TEST_SKIP=$skip_list
export TY3_TEST_PGBASE=""
unset TY3_TEST_PGHOST TY3_TEST_PGPORT TY3_TEST_PGUSER TY3_TEST_PGPASSWORD TY3_TEST_PGSOCKET
cleanup() { bash scripts/pg-stop.sh "$TY3_TEST_PGBASE"; }
trap cleanup EXIT
if [[ ",$skip_list," != *,postgres,* ]]; then
  pgenv=$(bash scripts/pg-start.sh)
  eval "$pgenv"
fi

export QT_QPA_PLATFORM=offscreen
# The watchdog times a test function with all its rows, on a machine running every test at once:
# it is there to end a hang with a stack trace before ctest's own limit, not to time the work.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-300000}
# Every test's whole output is kept, so that the skips can be named at the end.
mkdir -p "$BUILD/Testing"
results="$(cd "$BUILD/Testing" && pwd)/results.xml"
rm -f "$results"
status=0
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j"$(nproc)" --timeout 900 \
  --output-junit "$results" --test-output-size-passed 200000000 "${ctest_args[@]}" || status=$?

bash scripts/test-skips.sh "$results" "$skip_list" || { [ "$status" -ne 0 ] || status=1; }
exit "$status"
