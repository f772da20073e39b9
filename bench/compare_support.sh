# Shared by the whole-program comparisons (transfer_compare.sh, proxy_compare.sh): the engine's
# driver built in Release, a work folder in RAM, servers on free loopback ports in process groups
# of their own, and the best-of-N timing. Sourced, after `set -euo pipefail`.

# compare_setup <build folder> <package>...: installs what is missing, builds the driver into
# $driver, and makes $work in /dev/shm; everything started by compare_start ends, and $work is
# removed, when the script exits.
compare_setup() {
    local build="$1"
    shift
    source "$root/scripts/packages.sh"
    tollaven_install_missing "${TOLLAVEN_BUILD_PACKAGES[@]}" "${TOLLAVEN_RUN_PACKAGES[@]}" \
        time bc "$@"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target transfer_driver >/dev/null
    driver="$build/bench/transfer_driver"
    work="$(mktemp -d /dev/shm/tollaven-compare-XXXXXX)"
    chmod 755 "$work"
    compare_pids=()
    results=()
    trap compare_cleanup EXIT
}

compare_cleanup() {
    local pid
    for pid in "${compare_pids[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
    for pid in "${compare_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}

compare_free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# compare_start <name> <port> <command...>: runs a server in a process group of its own (output
# in $work/<name>.out) and waits until its port accepts.
compare_start() {
    local name="$1" port="$2"
    shift 2
    setsid "$@" >"$work/$name.out" 2>&1 &
    compare_pids+=($!)
    for _ in $(seq 200); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
        sleep 0.05
    done
    echo "$name did not start:" >&2
    cat "$work/$name.out" >&2
    exit 1
}

# compare_start_nginx <workers> [http directive...]: nginx serving $work/www on $nginx_port, with
# $nginx_server_extra (when set) inside its server block.
compare_start_nginx() {
    local workers="$1"
    shift
    nginx_port="$(compare_free_port)"
    cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes $workers;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    $*
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        ${nginx_server_extra:-}
    }
}
CONF
    compare_start nginx "$nginx_port" nginx -p "$work" -c "$work/nginx.conf"
}

# compare_run <label> <check> <command...>: the best wall time of $repeat runs, with that run's
# CPU, appended to $results as "label|wall user sys status". Each run starts with an empty
# $work/out; <check> (a command) tells whether it holds what was served.
compare_run() {
    local label="$1" check="$2"
    shift 2
    local best=""
    for _ in $(seq "$repeat"); do
        rm -rf "$work/out" && mkdir -p "$work/out"
        local start end wall cpu status=ok
        start=$(date +%s.%N)
        /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.log" ||
            status=FAILED
        end=$(date +%s.%N)
        wall=$(echo "$end - $start" | bc)
        cpu=$(tail -1 "$work/time.txt")
        [ "$status" = ok ] && ! $check && status=WRONG
        if [ -z "$best" ] || [ "$(echo "$wall < ${best%% *}" | bc)" = 1 ]; then
            best="$wall $cpu $status"
        fi
    done
    results+=("$label|$best")
}

# compare_print: the table of $results, one row a run, its rate from the bytes that the caller's
# case_bytes <case> prints for the row's case.
compare_print() {
    local row case name figures wall user sys status bytes rate
    printf '\n%-6s %-30s %9s %9s %9s %10s %s\n' case tool "wall s" "user s" "sys s" "MB/s" check
    for row in "${results[@]}"; do
        IFS='|' read -r case name figures <<<"$row"
        read -r wall user sys status <<<"$figures"
        bytes="$(case_bytes "$case")"
        rate=$(echo "scale=0; $bytes / $wall / 1000000" | bc)
        printf '%-6s %-30s %9.3f %9.2f %9.2f %10s %s\n' "$case" "$name" "$wall" "$user" "$sys" \
            "$rate" "$status"
    done
}

# compare_drivers <case> <label> <driver options...>: the driver, and $other_driver (when set)
# right after it, so that both see the same load; through the caller's run <case> <name> <command>.
compare_drivers() {
    local case="$1" label="$2"
    shift 2
    run "$case" "tollaven driver$label" "$driver" "$@"
    [ -z "${other_driver:-}" ] || run "$case" "other driver$label" "$other_driver" "$@"
}
