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

# Every C++ file in the house style (.clang-format); prints what differs and fails if any does.
check_format() {
    local files=()
    if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$ROOT" ls-files '*.cpp' '*.h')
    else
        mapfile -t files < <(cd "$ROOT" && find app platform host tests bench tools -name '*.cpp' -o -name '*.h')
    fi
    (cd "$ROOT" && clang-format --dry-run --Werror "${files[@]}")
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

# Builds the Windows host (preset "windows", mingw-w64) and runs its tests
# under wine: a private prefix under the build folder with the null display
# driver and no crash dialog (a crashing test fails instead of waiting), and one
# wine server kept up for the whole run.
test_windows_host() {
    build_preset windows
    export WINEPREFIX="$ROOT/build/windows/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
    if [ ! -f "$WINEPREFIX/.zorvanta-ready" ]; then
        rm -rf "$WINEPREFIX"
        wineboot --init >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
        wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
        wineserver -w  # the next process starts afresh on the null driver
        touch "$WINEPREFIX/.zorvanta-ready"
    fi
    wineserver -k 2>/dev/null || true  # one left by an interrupted run
    wineserver -w
    wineserver -p
    # Wine's own background processes (services, the desktop) are started now,
    # away from ctest's output pipes: started by a test they would inherit its
    # pipes and keep ctest waiting after the test ends. The desktop closes a
    # second after its last user leaves, so a notepad keeps it up for the run.
    wine cmd /c exit >/dev/null 2>&1 </dev/null
    wine notepad >/dev/null 2>&1 </dev/null &
    local status=0
    (cd "$ROOT" && ctest --preset windows -j "$(nproc)" --timeout 120) || status=$?
    wineserver -k
    wineserver -w
    return "$status"
}

# Builds the AddressSanitizer/UndefinedBehaviorSanitizer preset and runs its tests; the
# test preset turns leak detection on with the suppressions in tests/lsan.supp. Expects
# the caller's test environment (off-screen widgets, a private XDG_RUNTIME_DIR).
run_sanitizer_suite() {
    build_preset asan
    cd "$ROOT"
    ctest --preset asan -j "$(nproc)" --timeout 600
}

# A throw-away PostgreSQL cluster in DIR (data/, socket/, log/): a private PORT on 127.0.0.1 only,
# password sign-in for the superuser "postgres", whose line is written to DIR/pgpass, and a
# self-signed certificate for 127.0.0.1 of its own (DIR/data/server.crt), so that clients can ask
# for TLS. Further arguments are server options (-c name=value ...).
PG_TEST_BIN="/usr/lib/postgresql/15/bin"
start_postgres_cluster() {
    local dir="$1" port="$2"
    shift 2
    mkdir -p "$dir/data" "$dir/socket" "$dir/log"
    local password
    password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    (umask 077 && printf '%s\n' "$password" >"$dir/pwfile" &&
        printf '127.0.0.1:%s:*:postgres:%s\n' "$port" "$password" >"$dir/pgpass")
    chown -R postgres:postgres "$dir/data" "$dir/socket" "$dir/log" "$dir/pwfile"
    runuser -u postgres -- "$PG_TEST_BIN/initdb" -D "$dir/data" -U postgres --pwfile="$dir/pwfile" \
        --auth=scram-sha-256 --no-sync --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
    rm -f "$dir/pwfile"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout "$dir/data/server.key" \
        -out "$dir/data/server.crt" 2>/dev/null
    chown postgres:postgres "$dir/data/server.key" "$dir/data/server.crt"
    chmod 600 "$dir/data/server.key"
    runuser -u postgres -- "$PG_TEST_BIN/pg_ctl" -D "$dir/data" -l "$dir/log/server.log" -w -s \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$dir/socket' $*" start
}

stop_postgres_cluster() {
    [ -f "$1/data/postmaster.pid" ] || return 0
    runuser -u postgres -- "$PG_TEST_BIN/pg_ctl" -D "$1/data" -m fast -w -s stop || true
}

# The cluster of one test run, under the build folder. Exports ZORVANTA_TEST_POSTGRES (a
# superuser URI without the password) and PGPASSFILE, and makes the login roles
# zorvanta_owner and zorvanta_app.
# A second argument "durable" keeps fsync on, for benchmarks.
start_test_postgres() {
    local preset="$1" port="${ZORVANTA_TEST_PG_PORT:-55437}"
    local speed="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    local connections="${ZORVANTA_TEST_PG_CONNECTIONS:-400}"
    [ "${2:-}" = durable ] && speed=""
    PG_TEST_DIR="$ROOT/build/$preset/pgtest"
    stop_test_postgres
    rm -rf "$PG_TEST_DIR"
    # shellcheck disable=SC2086 # the options are words of their own
    start_postgres_cluster "$PG_TEST_DIR" "$port" -c max_connections="$connections" -c ssl=on $speed
    export PGPASSFILE="$PG_TEST_DIR/pgpass"
    export ZORVANTA_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$port/postgres"
    # The two roles of a deployment, for the access tests: an owner role (the console's)
    # and the programs' role, each with a password of its own in the pgpass file.
    local role role_password
    for role in zorvanta_owner zorvanta_app; do
        role_password="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
        printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$role" "$role_password" >>"$PG_TEST_DIR/pgpass"
        psql -X -q -v ON_ERROR_STOP=1 "$ZORVANTA_TEST_POSTGRES" -c "CREATE ROLE $role LOGIN PASSWORD '$role_password'" >/dev/null
    done
}

# A database of the test cluster set up by the README's steps: owned by the owner role,
# which makes the store; the programs' role gets the schema and its functions. Prints the
# owner role's URI of it.
load_database() {
    local name="$1" owner="${ZORVANTA_TEST_POSTGRES%/*}/$1"
    owner="${owner/postgres@/zorvanta_owner@}"
    psql -X -q "$ZORVANTA_TEST_POSTGRES" -c "CREATE DATABASE $name OWNER zorvanta_owner"
    ZORVANTA_STORE="$owner" "$ROOT/build/release/tools/zorvanta-db/zorvanta-db" list admin >/dev/null
    psql -X -q "$owner" -c "GRANT USAGE ON SCHEMA zorvanta TO zorvanta_app" -c "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zorvanta TO zorvanta_app"
    printf '%s\n' "$owner"
}

# pgbouncer (Debian's package) in session mode in front of the test cluster, for the
# programs' role on one database: a pool as large as the role's connection limit allows,
# and clients beyond it wait their turn. Exports PGBOUNCER_PORT.
start_pgbouncer() {
    local database="$1" port="${ZORVANTA_TEST_PG_PORT:-55437}"
    export PGBOUNCER_PORT=$((port + 1000))
    local dir="$PG_TEST_DIR/pgbouncer" password
    mkdir -p "$dir"
    # The programs' role signs in to pgbouncer with the password the server knows it by.
    password="$(awk -F: '$4 == "zorvanta_app" {print $5}' "$PGPASSFILE")"
    printf '"zorvanta_app" "%s"\n' "$password" >"$dir/users.txt"
    printf '127.0.0.1:%s:*:zorvanta_app:%s\n' "$PGBOUNCER_PORT" "$password" >>"$PGPASSFILE"
    {
        printf '[databases]\n%s = host=127.0.0.1 port=%s dbname=%s\n' "$database" "$port" "$database"
        printf '[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = %s\nunix_socket_dir =\n' "$PGBOUNCER_PORT"
        printf 'auth_type = scram-sha-256\nauth_file = %s/users.txt\npool_mode = session\n' "$dir"
        printf 'max_client_conn = 2000\ndefault_pool_size = 460\nmax_db_connections = 460\n'
        printf 'logfile = %s/pgbouncer.log\npidfile = %s/pgbouncer.pid\n' "$dir" "$dir"
    } >"$dir/pgbouncer.ini"
    chown -R postgres:postgres "$dir"
    runuser -u postgres -- pgbouncer -d -q "$dir/pgbouncer.ini"
}

stop_pgbouncer() {
    [ -n "${PG_TEST_DIR:-}" ] && [ -f "$PG_TEST_DIR/pgbouncer/pgbouncer.pid" ] || return 0
    kill "$(cat "$PG_TEST_DIR/pgbouncer/pgbouncer.pid")" 2>/dev/null || true
}

stop_test_postgres() {
    [ -n "${PG_TEST_DIR:-}" ] || return 0
    stop_postgres_cluster "$PG_TEST_DIR"
}
