#!/usr/bin/env bash
# Names every test function a test run skipped, from the JUnit file ctest wrote with every test's
# output: test-skips.sh RESULTS.xml [WHAT,...]. The skips asked for (scripts/test.sh --skip WHAT)
# are listed; a skip nobody asked for is listed apart and makes the exit status 1.
set -euo pipefail
results=$1
asked=${2:-}

[ -f "$results" ] || { echo "test-skips: no results file $results" >&2; exit 1; }

awk -v asked=",$asked," '
function unescape(s) {
  gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
  gsub(/&amp;/, "\\&", s)
  return s
}
/<testcase / {
  test = $0
  sub(/.*<testcase [^>]*name="/, "", test)
  sub(/".*/, "", test)
}
/SKIP   : / {
  line = unescape($0)
  sub(/.*SKIP   : /, "", line)
  fn = line
  sub(/\(.*/, "", fn)
  sub(/ .*/, "", fn)
  key = test " " fn
  requested = 0
  if (match(line, /left out on request \(--skip [a-z-]+\)/)) {
    what = substr(line, RSTART + 28, RLENGTH - 29)
    requested = index(asked, "," what ",") > 0
  }
  if (!(key in rows)) {
    order[++n] = key
    rest = substr(line, index(line, "(") + 1)
    why[key] = substr(rest, index(rest, ") ") + 2)
    ok[key] = requested
  } else if (!requested) {
    ok[key] = 0
  }
  rows[key]++
}
END {
  asked_count = 0; other = 0
  for (i = 1; i <= n; ++i) {
    if (ok[order[i]]) asked_count++; else other++
  }
  if (n == 0) { print "No test function was skipped."; exit 0 }
  if (asked_count) {
    printf "Skipped on request, %d test functions:\n", asked_count
    for (i = 1; i <= n; ++i) {
      k = order[i]
      if (ok[k]) printf "  %s (%d %s): %s\n", k, rows[k], rows[k] == 1 ? "row" : "rows", why[k]
    }
  }
  if (other) {
    printf "Skipped though nobody asked for it, %d test functions (a fault):\n", other
    for (i = 1; i <= n; ++i) {
      k = order[i]
      if (!ok[k]) printf "  %s (%d %s): %s\n", k, rows[k], rows[k] == 1 ? "row" : "rows", why[k]
    }
    exit 1
  }
}' "$results"
