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

# Builds the AddressSanitizer/UndefinedBehaviorSanitizer preset and runs its tests; the
# test preset turns leak detection on with the suppressions in tests/lsan.supp. Expects
# the caller's test environment (off-screen widgets, a private XDG_RUNTIME_DIR).
run_sanitizer_suite() {
    build_preset asan
    cd "$ROOT"
    ctest --preset asan -j "$(nproc)" --timeout 600
}
