#!/usr/bin/env bash
# Fuzzes every reader for a while, by hand: bash fuzz/run.sh [seconds per reader, default 180].
# Builds with clang into build-fuzz/ and works on a copy of the seed corpus, so the tree keeps
# only the small seeds; crashes and hangs are left in build-fuzz/findings/<reader>/.
# Our readers (and the import's side of the helper stream, "frames") must come through clean.
# The helper's libraries (xls: FreeXL, wps: libwps) are fuzzed too, but their faults are
# reported, not failed on: the import runs them in the helper process, where a crash is a
# message.
set -euo pipefail
missing=()
cd "$(dirname "$0")/.."
SECONDS_PER_READER=${1:-180}
# clang and its libFuzzer runtime; CI does not fuzz, so scripts/setup.sh leaves them out.
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
BUILD=${TY3_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTY3_FUZZ=ON \
  -DTY3_BUILD_TESTS=OFF -DTY3_BUILD_BENCH=OFF >/dev/null
readers=(text html xml xlsx frames)
libraries=(xls wps)
cmake --build "$BUILD" --target "${readers[@]/#/fuzz_}" "${libraries[@]/#/fuzz_}"
status=0
for r in "${readers[@]}" "${libraries[@]}"; do
  work="$BUILD/findings/$r"
  mkdir -p "$work/corpus"
  cp -n fuzz/corpus/"$r"/* "$work/corpus/" 2>/dev/null || true
  echo "== $r: ${SECONDS_PER_READER}s"
  extra=()
  # A library's fault is only noted: fuzzing goes on past it to reach the rest of the code.
  [[ " ${libraries[*]} " == *" $r "* ]] && extra=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
  if ! ASAN_OPTIONS=detect_leaks=1 "$BUILD/bin/fuzz_$r" "$work/corpus" "${extra[@]}" \
      -max_total_time="$SECONDS_PER_READER" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
      -artifact_prefix="$work/" -print_final_stats=1 >"$work/log.txt" 2>&1; then
    if [[ " ${libraries[*]} " == *" $r "* ]]; then
      echo "   found a fault in the library (kept in the helper process): see $work/log.txt"
    else
      echo "   found a fault: see $work/log.txt"
      status=1
    fi
  fi
  # The helper's own stream must always make sense, whatever the library read.
  if grep -q "TY3-STREAM-FAULT" "$work"/log.txt "$work"/fuzz-*.log 2>/dev/null; then
    echo "   the helper wrote a stream the import refuses: see $work/"
    status=1
  fi
  grep -hE "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+: cov" "$work/log.txt" |
    tail -2 | sed 's/^/   /'
done
exit $status
