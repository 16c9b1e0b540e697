#!/usr/bin/env bash
# Installs what is needed, builds the programs (the build also makes the default database
# "TY3.mdb" beside them when it is missing) and starts Tessaly.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

BUILD=${TY3_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTY3_BUILD_TESTS=OFF \
  -DTY3_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)"

if [ ! -x "$BUILD/bin/tessaly" ]; then
  echo "The build did not produce $BUILD/bin/tessaly." >&2
  exit 1
fi
# Tessaly opens the database the user's settings name; on a first run the default
# "$BUILD/bin/TY3.mdb" beside the program.
exec "$BUILD/bin/tessaly" "$@"
