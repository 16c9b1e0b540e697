#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server for the tests: its own folder, loopback only, a free port,
# the client's time zone. Prints the export lines for the tests; eval them:
#   eval "$(bash scripts/pg-start.sh)"   ...   bash scripts/pg-stop.sh
set -euo pipefail

PGBIN=$(pg_config --bindir 2>/dev/null || true)
[ -x "$PGBIN/initdb" ] || PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$PGBIN/initdb" ] || { echo "pg-start: PostgreSQL server programs not found" >&2; exit 1; }

# The server refuses to run as root; run it as 'postgres' then.
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  id -u postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
  as_pg=(runuser -u postgres --)
fi

# Outside the clone: 'postgres' may not be able to enter it.
PGBASE=$(mktemp -d -t ty3-pg.XXXXXX)
PGPORT=${TY3_PG_PORT:-55432}
while [ -n "$(ss -Hltn "sport = :$PGPORT" 2>/dev/null)" ]; do PGPORT=$((PGPORT + 1)); done
PGPASS=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
ZONE=${TZ:-$(cat /etc/timezone 2>/dev/null || true)}
ZONE=${ZONE:-UTC}

mkdir -p "$PGBASE/data" "$PGBASE/sock"
echo "$PGPASS" > "$PGBASE/pw"
chmod 600 "$PGBASE/pw"
[ ${#as_pg[@]} -eq 0 ] || chown -R postgres:postgres "$PGBASE"
chmod 700 "$PGBASE/data"

cd "$PGBASE"
"${as_pg[@]}" "$PGBIN/initdb" -D "$PGBASE/data" -U postgres --pwfile="$PGBASE/pw" -E UTF8 \
  --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 --no-sync >"$PGBASE/initdb.log" 2>&1 \
  || { cat "$PGBASE/initdb.log" >&2; exit 1; }
# Another server started by a test running beside this one may take the port between the look
# above and the start: then the next free port is tried.
for attempt in 1 2 3 4 5 6 7 8; do
  if "${as_pg[@]}" "$PGBIN/pg_ctl" -D "$PGBASE/data" -l "$PGBASE/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$PGPORT -c unix_socket_directories=$PGBASE/sock -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 -c TimeZone=$ZONE" \
    start >/dev/null; then
    break
  fi
  if [ "$attempt" -eq 8 ] || ! grep -q "Address already in use" "$PGBASE/server.log"; then
    cat "$PGBASE/server.log" >&2
    exit 1
  fi
  : >"$PGBASE/server.log"
  PGPORT=$((PGPORT + 1 + RANDOM % 50))
  while [ -n "$(ss -Hltn "sport = :$PGPORT" 2>/dev/null)" ]; do PGPORT=$((PGPORT + 1)); done
done
"${as_pg[@]}" psql -X -q -v ON_ERROR_STOP=1 -h "$PGBASE/sock" -p "$PGPORT" -U postgres -d postgres \
  -c "CREATE ROLE ty3 LOGIN CREATEDB PASSWORD '$PGPASS'" >/dev/null

cat <<OUT
export TY3_TEST_PGBASE='$PGBASE'
export TY3_TEST_PGHOST=127.0.0.1
export TY3_TEST_PGPORT=$PGPORT
export TY3_TEST_PGUSER=ty3
export TY3_TEST_PGPASSWORD='$PGPASS'
export TY3_TEST_PGSOCKET='$PGBASE/sock'
OUT
