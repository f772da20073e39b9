# Debian packages each command needs, and the one installer both commands use.
# Sourced by ./run and ./test.

# Needed to build the program at all.
TOLLAVEN_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config zlib1g-dev libjpeg62-turbo-dev qt6-base-dev
                         libx11-dev libpsl-dev)
# Needed by the tests (and their peers) on top of the build packages.
# poppler-utils reads the printed PDFs back; the window tests draw with DejaVu Sans; xvfb is the
# private X server on which the status bar's lock indicators read the keys' states. vsftpd is
# the one FTP server installed as a package; the libraries after it are those of the two that are
# unpacked into the build tree (tollaven_unpack_ftp_servers).
TOLLAVEN_TEST_PACKAGES=(libgtest-dev libgmock-dev tzdata locales xdg-user-dirs nginx-light python3
                        apache2 libapache2-mod-auth-gssapi gss-ntlmssp poppler-utils fonts-dejavu-core
                        squid tinyproxy dante-server microsocks libgif-dev libpng-dev
                        vsftpd python3-pyftpdlib libsodium23 libhiredis0.14 libmemcached11
                        libmemcachedutil2 libpcre2-posix3 xvfb)
# Needed only to remake the committed image fixtures (tests/imaging/data/make_fixtures.sh,
# tests/imaging/data/animations/make_animations.sh, tests/viewers/content/data/make_fixtures.sh).
TOLLAVEN_FIXTURE_PACKAGES=(imagemagick netpbm giflib-tools icoutils gifsicle golang-1.19-src
                           libjpeg-turbo-progs libpng-tools)
# Needed by ./run on top of the build packages (benchmarks build in Release).
# xdg-utils gives xdg-open, through which the program opens files and addresses with the default
# program.
TOLLAVEN_RUN_PACKAGES=(libbenchmark-dev libxml2-dev nettle-dev libstb-dev libgif-dev xdg-utils
                       libpng-dev)

# Services that Debian starts when these packages are installed, by package. The tests and
# benches start their own servers on free loopback ports; a system-wide daemon left running
# would only listen on the usual ports for nobody.
declare -gA TOLLAVEN_PACKAGE_SERVICES=([nginx-light]=nginx [apache2]=apache2 [squid]=squid
    [tinyproxy]=tinyproxy [dante-server]=danted [vsftpd]=vsftpd)

# tollaven_install_missing <package>...: installs the packages that are not installed yet, then
# stops and disables the services their installation started. The package lists are refreshed
# only when something is missing.
tollaven_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "These Debian packages are missing and I am not root: ${missing[*]}" >&2
            return 1
        fi
    fi
    echo "Installing ${missing[*]} ..."
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq >/dev/null
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

    for package in "${missing[@]}"; do
        local service="${TOLLAVEN_PACKAGE_SERVICES[$package]:-}"
        [ -n "$service" ] || continue
        if [ -d /run/systemd/system ]; then
            "${sudo[@]}" systemctl disable --now "$service" >/dev/null 2>&1 || true
        elif [ -x "/etc/init.d/$service" ]; then
            "${sudo[@]}" "/etc/init.d/$service" stop >/dev/null 2>&1 || true
        fi
    done
}

# FTP servers that Debian forbids beside vsftpd ("Conflicts: ftp-server") and that the tests
# therefore never install: their packages are fetched and unpacked into <folder>/root, once, and
# kept there while the versions stay the same. Their libraries come as packages
# (TOLLAVEN_TEST_PACKAGES).
TOLLAVEN_UNPACKED_FTP_PACKAGES=(pure-ftpd pure-ftpd-common proftpd-core)

# tollaven_unpack_ftp_servers <folder>: fetches and unpacks the packages above into <folder>.
tollaven_unpack_ftp_servers() {
    local folder="$1"
    # What the package lists offer now, compared with what was unpacked.
    versions() {
        apt-cache policy "${TOLLAVEN_UNPACKED_FTP_PACKAGES[@]}" 2>/dev/null | grep -E '^[^ ]|Candidate'
    }
    if [ -f "$folder/versions" ] && [ "$(cat "$folder/versions")" = "$(versions)" ]; then
        return 0
    fi
    rm -rf "$folder"
    mkdir -p "$folder/debs"
    if ! tollaven_fetch_packages "$folder/debs" "${TOLLAVEN_UNPACKED_FTP_PACKAGES[@]}"; then
        echo "Could not fetch ${TOLLAVEN_UNPACKED_FTP_PACKAGES[*]}; their FTP tests will not run:" >&2
        cat "$folder/debs/fetch.log" >&2
        return 0
    fi
    local deb
    for deb in "$folder"/debs/*.deb; do
        dpkg-deb -x "$deb" "$folder/root"
    done
    # The servers run as root and change to other accounts, which must reach the modules.
    chmod 755 "$folder" "$folder/root"
    versions >"$folder/versions"
}

# tollaven_fetch_packages <folder> <package>...: downloads the packages' files into <folder>,
# refreshing the package lists once when they do not know them (a machine whose lists were
# cleared). The fetch's messages go to <folder>/fetch.log.
tollaven_fetch_packages() {
    local folder="$1"
    shift
    (cd "$folder" && apt-get download "$@") >"$folder/fetch.log" 2>&1 && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq >>"$folder/fetch.log" 2>&1 || return 1
    (cd "$folder" && apt-get download "$@") >>"$folder/fetch.log" 2>&1
}
