#!/usr/bin/env bash
# Stops the server pg-start.sh started and removes its folder. Safe to call more than once.
set -uo pipefail
PGBASE=${1:-${TY3_TEST_PGBASE:-}}
[ -n "$PGBASE" ] && [ -d "$PGBASE" ] || exit 0
PGBIN=$(pg_config --bindir 2>/dev/null || true)
[ -x "$PGBIN/pg_ctl" ] || PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)
if [ -f "$PGBASE/data/postmaster.pid" ]; then
  (cd "$PGBASE" && "${as_pg[@]}" "$PGBIN/pg_ctl" -D "$PGBASE/data" -m fast -w -t 30 stop >/dev/null 2>&1) || true
fi
rm -rf "$PGBASE"
