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

if [ -x "$BUILD/bin/tessaly" ]; then
  exec "$BUILD/bin/tessaly" "$@"
fi
echo "Built into $BUILD/bin; the default database is $BUILD/bin/TY3.mdb."
echo "The main program (tessaly) is not part of this build yet."
