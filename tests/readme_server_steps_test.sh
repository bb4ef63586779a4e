#!/usr/bin/env bash
# Follows the README's steps for a shared store on a PostgreSQL server as they are written, on a
# throw-away cluster of its own (made like the test cluster of scripts/lib.sh: a superuser that signs
# in with a password, TCP on 127.0.0.1), then checks the rights and limits they leave.
#
# The README's blocks marked "sh operator" and "sh operator-upgrade" run word for word, in order, in
# one shell; the upgrade block runs a second time at the end, as after an upgrade. Only two blocks
# are stood in for: "sh operator-settings" (the operator's names: here this cluster's) and
# "sh operator-restart" (systemctl: here pg_ctl). The script also stands in for the operator at the
# keyboard: it answers the password prompts.
#
# Usage: readme_server_steps_test.sh ZORVANTA_DB   (the console; needs root to run the cluster)
set -euo pipefail

console="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
readme="$ROOT/README.md"

if [ "$(id -u)" -ne 0 ] || [ ! -x "$PG_TEST_BIN/initdb" ]; then
    echo "skipped: needs root and PostgreSQL 15 ($PG_TEST_BIN) to run a cluster of its own"
    exit 77
fi

work="$(mktemp -d)"
chmod 755 "$work"  # the server's user reaches its data folder inside
cluster="$work/cluster"
trap 'stop_postgres_cluster "$cluster"; rm -rf "$work"' EXIT

# A free port near the test cluster's.
port=$((${ZORVANTA_TEST_PG_PORT:-55437} + 100))
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
start_postgres_cluster "$cluster" "$port" -c fsync=off -c synchronous_commit=off -c full_page_writes=off
superuser_password="$(cut -d: -f5 "$cluster/pgpass")"
owner_password="own-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'):x\\y"  # ':' and '\' to be escaped
app_password="app-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"

# The operator's machine: a home of its own, and none of the caller's libpq or store settings.
export HOME="$work/home"
mkdir -p "$HOME"
unset PGPASSFILE PGHOST PGPORT PGUSER PGDATABASE PGSSLMODE PGSSLROOTCERT PGSERVICEFILE PGPASSWORD ZORVANTA_STORE
export PATH="$(dirname "$console"):$PATH"

# The README's blocks of one kind in order, each from its fence to the closing fence, indentation
# of the fence removed.
blocks() {
    awk -v kind="$1" '
        !inside && $0 ~ "^ *```sh " kind "$" { inside = 1; match($0, /^ */); indent = RLENGTH; next }
        inside && $0 ~ "^ *```$" { inside = 0; print "# ---"; next }
        inside { print substr($0, indent + 1) }' "$readme"
}

steps="$work/steps.sh"
{
    echo 'set -euo pipefail'
    # Instead of the operator's names: this cluster's. Its certificate is its own CA.
    cat <<EOF
DBHOST=127.0.0.1
DBPORT=$port
SUPERUSER=postgres
CONF=$cluster/data
SERVER_CERT=$cluster/data/server.crt
SERVER_KEY=$cluster/data/server.key
CA=$cluster/data/server.crt
OPERATOR=127.0.0.1/32
EOF
    # The operator types each new role's password twice.
    cat <<EOF
createuser() {
    local password
    case "\${*: -1}" in
        zorvanta_owner) password='$owner_password' ;;
        zorvanta_app) password='$app_password' ;;
        *) echo "unexpected role: \${*: -1}" >&2; return 1 ;;
    esac
    printf '%s\n%s\n' "\$password" "\$password" | command createuser "\$@"
}
EOF
    # Instead of systemctl: the cluster's own pg_ctl, with the options it was started with.
    echo "restart_server() { runuser -u postgres -- '$PG_TEST_BIN/pg_ctl' -D '$cluster/data' -l '$cluster/log/server.log' -w -s -m fast restart; }"
    # The README's blocks, in the order they stand, the restart and the settings left out.
    awk '
        /^ *```sh operator(-upgrade)?$/ { inside = 1; match($0, /^ */); indent = RLENGTH; next }
        /^ *```sh operator-restart$/ { print "restart_server"; next }
        inside && /^ *```$/ { inside = 0; next }
        inside { print substr($0, indent + 1) }' "$readme"
    echo 'echo "--- the upgrade block once more"'
    blocks operator-upgrade
} >"$steps"

if [ "$(blocks operator-settings | grep -c '^# ---$')" != 1 ] || [ "$(blocks operator-restart | grep -c '^# ---$')" != 1 ] ||
    [ "$(blocks operator-upgrade | grep -c '^# ---$')" != 1 ] || [ "$(blocks operator | grep -c '^# ---$')" -lt 3 ]; then
    echo "The README's server steps are not where this test looks for them (blocks sh operator-settings," >&2
    echo "sh operator-restart, sh operator-upgrade and sh operator)" >&2
    exit 1
fi

# Whatever is typed: the superuser's and then the owner role's password, for ~/.pgpass. No terminal,
# so the prompts read standard input.
printf '%s\n%s\n' "$superuser_password" "$owner_password" >"$work/typed"
if ! setsid -w bash "$steps" <"$work/typed" >"$work/steps.out" 2>"$work/steps.err"; then
    echo "The README's server steps failed:" >&2
    cat "$work/steps.out" "$work/steps.err" >&2
    echo "--- the server's log" >&2
    tail -n 20 "$cluster/log/server.log" >&2
    exit 1
fi

passed=0
failed=0
pass() {
    echo "ok - $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAILED - $1" >&2
    [ -z "${2:-}" ] || printf '%s\n' "$2" | sed 's/^/    /' >&2
    failed=$((failed + 1))
}

uri() {  # ROLE DATABASE [SSLMODE]
    echo "postgresql://$1@127.0.0.1:$port/$2?sslmode=${3:-verify-full}"
}
# One value, as the superuser (from the operator's ~/.pgpass, over TLS).
value() {
    psql -X -q -A -t -v ON_ERROR_STOP=1 "$(uri postgres postgres)" -c "$1"
}
expect_value() {  # WHAT SQL EXPECTED
    local got
    got="$(value "$2" 2>&1)" || true
    if [ "$got" = "$3" ]; then pass "$1"; else fail "$1" "expected: $3"$'\n'"got: $got"; fi
}
# A connection that must be refused, with the server's reason.
expect_refused() {  # WHAT URI PATTERN [PGPASSFILE]
    local out
    if out="$(PGPASSFILE="${4:-$HOME/.pgpass}" psql -X -q -A -t "$2" -c 'SELECT 1' 2>&1)"; then
        fail "$1" "the connection was let in"
    elif grep -q -- "$3" <<<"$out"; then
        pass "$1"
    else
        fail "$1" "refused, but not for the expected reason: $out"
    fi
}

# What the steps left in the operator's home.
[ "$(stat -c %a "$HOME/.pgpass")" = 600 ] && pass "~/.pgpass is the operator's alone" || fail "~/.pgpass is the operator's alone" "$(stat -c %a "$HOME/.pgpass")"
cmp -s "$HOME/.postgresql/root.crt" "$cluster/data/server.crt" && pass "the CA is in ~/.postgresql/root.crt" || fail "the CA is in ~/.postgresql/root.crt"
grep -q 'warning' "$work/steps.err" && fail "the console warns about nothing once the steps are done" "$(cat "$work/steps.err")" ||
    pass "the console warns about nothing once the steps are done"

# The server's settings and the programs' role's limits.
expect_value "the server allows 500 connections" "SHOW max_connections" 500
expect_value "a killed client's statement ends within 5 s" "SHOW client_connection_check_interval" 5s
expect_value "the programs' role has at most 470 connections" "SELECT rolconnlimit FROM pg_roles WHERE rolname = 'zorvanta_app'" 470
expect_value "the owner role and the superuser keep slots the programs' role cannot take" \
    "SELECT current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int - rolconnlimit >= 20 FROM pg_roles WHERE rolname = 'zorvanta_app'" t
player_pgpass="$work/player.pgpass"
(umask 077 && printf '127.0.0.1:%s:zorvanta:zorvanta_app:%s\n' "$port" "$app_password" >"$player_pgpass")
as_player() {
    PGPASSFILE="$player_pgpass" psql -X -q -A -t -v ON_ERROR_STOP=1 "$(uri zorvanta_app zorvanta)" -c "$1" 2>&1
}
got="$(as_player "SELECT current_setting('statement_timeout') || ' ' || current_setting('lock_timeout') || ' ' || current_setting('idle_in_transaction_session_timeout')")" || true
[ "$got" = "10s 2s 15s" ] && pass "a program's session starts with its statement, lock and idle timeouts" ||
    fail "a program's session starts with its statement, lock and idle timeouts" "$got"

# Who reaches which database, and how.
for role in zorvanta_app zorvanta_owner postgres; do
    expect_refused "$role is refused without TLS" "$(uri "$role" zorvanta disable)" "no pg_hba.conf entry" "$player_pgpass"
done
expect_refused "the programs' role reaches no other database" "$(uri zorvanta_app postgres)" "no pg_hba.conf entry" "$player_pgpass"
expect_refused "the programs' role needs its password" "$(uri zorvanta_app zorvanta)" "password authentication failed\|no password supplied" /dev/null
expect_value "only the store's database lets the programs' role connect, and none makes it temporary tables" \
    "SELECT string_agg(datname || ':' || has_database_privilege('zorvanta_app', datname, 'CONNECT') || ':' || has_database_privilege('zorvanta_app', datname, 'TEMPORARY'), ' ' ORDER BY datname) FROM pg_database WHERE datallowconn" \
    "postgres:false:false template1:false:false zorvanta:true:false"
expect_value "the owner role connects to its own database only" \
    "SELECT string_agg(datname, ' ' ORDER BY datname) FROM pg_database WHERE datallowconn AND has_database_privilege('zorvanta_owner', datname, 'CONNECT')" zorvanta

# The programs' role: every function of the store, no table.
got="$(PGPASSFILE="$player_pgpass" psql -X -q -A -t "$(uri zorvanta_app zorvanta)" -c 'SELECT count(*) FROM zorvanta.documents' 2>&1)" || true
grep -q 'permission denied' <<<"$got" && pass "the programs' role reads no table" || fail "the programs' role reads no table" "$got"
got="$(as_player "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'zorvanta' AND NOT has_function_privilege(p.oid, 'EXECUTE')")" || true
[ "$got" = 0 ] && pass "the programs' role calls every function of the store" || fail "the programs' role calls every function of the store" "$got"
got="$(value "SELECT count(*) FROM pg_tables t WHERE schemaname = 'zorvanta' AND has_table_privilege('zorvanta_app', format('%I.%I', schemaname, tablename), 'SELECT,INSERT,UPDATE,DELETE,TRUNCATE,REFERENCES,TRIGGER')" 2>&1)" || true
[ "$got" = 0 ] && pass "the programs' role holds no right on any table" || fail "the programs' role holds no right on any table" "$got"
# A program registers through the functions, over TLS, with the password where a player keeps it.
got="$(printf 'a-long-password\n' | PGPASSFILE="$player_pgpass" zorvanta-db --store "$(uri zorvanta_app zorvanta)" create-account player@example.com 2>&1)" &&
    pass "a program registers a player" || fail "a program registers a player" "$got"

# The console, as the owner role, warns about each limit that is gone.
value "ALTER ROLE zorvanta_app RESET lock_timeout; ALTER ROLE zorvanta_app CONNECTION LIMIT -1" >/dev/null
value "ALTER SYSTEM SET client_connection_check_interval = 0" >/dev/null
value "SELECT pg_reload_conf()" >/dev/null
got="$(zorvanta-db --store "$(uri zorvanta_owner zorvanta)" list admin 2>&1 >/dev/null)" || true
for missing in "lock_timeout" "connection limit" "client_connection_check_interval"; do
    grep -q "warning:.*$missing" <<<"$got" && pass "the console warns when the $missing is missing" ||
        fail "the console warns when the $missing is missing" "$got"
done
grep -q "warning:.*statement_timeout" <<<"$got" && fail "the console names only what is missing" "$got" ||
    pass "the console names only what is missing"

# A full server says so.
value "ALTER ROLE zorvanta_app CONNECTION LIMIT 0" >/dev/null
got="$(PGPASSFILE="$player_pgpass" zorvanta-db --store "$(uri zorvanta_app zorvanta)" list admin 2>&1)" && status=0 || status=$?
[ "$status" = 1 ] && grep -q "is full" <<<"$got" && pass "a server with no connection left for the role says it is full" ||
    fail "a server with no connection left for the role says it is full" "exit $status: $got"

echo "readme server steps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
