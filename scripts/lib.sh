# Shared by scripts/run, scripts/test and scripts/bench. Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Installs whatever scripts/packages.txt lists and this machine lacks.
ensure_packages() {
    local wanted missing=()
    mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$ROOT/scripts/packages.txt")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    # Another installer may hold the dpkg lock: wait for it, and retry a failed run.
    local attempt
    for attempt in 1 2 3 4 5; do
        if $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -q &&
           $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"; then
            return 0
        fi
        echo "apt-get failed (attempt $attempt); retrying in 10 s" >&2
        sleep 10
    done
    echo "Could not install: ${missing[*]}" >&2
    return 1
}

# Configures (once) and builds one preset.
build_preset() {
    local preset="$1"
    cd "$ROOT"
    if [ ! -f "build/$preset/build.ninja" ]; then
        cmake --preset "$preset"
    fi
    cmake --build --preset "$preset" -j "$(nproc)"
}

# A throw-away PostgreSQL cluster for one test run: data and socket under the build
# folder, a private port on 127.0.0.1 only, password sign-in through a pgpass file.
# Exports ZORVANTA_TEST_POSTGRES (a superuser URI without the password) and PGPASSFILE.
PG_TEST_BIN="/usr/lib/postgresql/15/bin"
# A second argument "durable" keeps fsync on, for benchmarks.
start_test_postgres() {
    local preset="$1" port="${ZORVANTA_TEST_PG_PORT:-55437}"
    local speed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    [ "${2:-}" = durable ] && speed=""
    PG_TEST_DIR="$ROOT/build/$preset/pgtest"
    stop_test_postgres
    rm -rf "$PG_TEST_DIR"
    mkdir -p "$PG_TEST_DIR/data" "$PG_TEST_DIR/socket" "$PG_TEST_DIR/log"
    local password
    password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    (umask 077 && printf '%s\n' "$password" >"$PG_TEST_DIR/pwfile" &&
        printf '127.0.0.1:%s:*:postgres:%s\n' "$port" "$password" >"$PG_TEST_DIR/pgpass")
    chown -R postgres:postgres "$PG_TEST_DIR/data" "$PG_TEST_DIR/socket" "$PG_TEST_DIR/log" "$PG_TEST_DIR/pwfile"
    runuser -u postgres -- "$PG_TEST_BIN/initdb" -D "$PG_TEST_DIR/data" -U postgres --pwfile="$PG_TEST_DIR/pwfile" \
        --auth=scram-sha-256 --no-sync --encoding=UTF8 --locale=C.UTF-8 >"$PG_TEST_DIR/initdb.log"
    rm -f "$PG_TEST_DIR/pwfile"
    # A certificate of its own, so that tests can ask for TLS (sslmode=require).
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout "$PG_TEST_DIR/data/server.key" \
        -out "$PG_TEST_DIR/data/server.crt" 2>/dev/null
    chown postgres:postgres "$PG_TEST_DIR/data/server.key" "$PG_TEST_DIR/data/server.crt"
    chmod 600 "$PG_TEST_DIR/data/server.key"
    runuser -u postgres -- "$PG_TEST_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/log/server.log" -w -s \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$PG_TEST_DIR/socket' -c max_connections=400 -c ssl=on $speed" start
    export PGPASSFILE="$PG_TEST_DIR/pgpass"
    export ZORVANTA_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$port/postgres"
}

stop_test_postgres() {
    [ -n "${PG_TEST_DIR:-}" ] && [ -f "$PG_TEST_DIR/data/postmaster.pid" ] || return 0
    runuser -u postgres -- "$PG_TEST_BIN/pg_ctl" -D "$PG_TEST_DIR/data" -m fast -w -s stop || true
}
