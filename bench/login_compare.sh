#!/bin/bash
# Basic logins beside other download tools, in one run: 2000 files of 16 KiB over 8 connections
# from one nginx on loopback whose files need a login (auth_basic), every file served from and
# written to a RAM folder (/dev/shm). The engine's driver runs with the login in the addresses
# (sent before any challenge), and once more on the same files without a login, the cost of the
# login being the difference; wget2 and curl run with the same login.
# Installs what is missing (as root, or through sudo), builds the driver in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run).
#
#   bench/login_compare.sh [build folder]      (default: build/bench-transfer)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-transfer}"
repeat="${REPEAT:-3}"

source "$root/scripts/packages.sh"
tollaven_install_missing "${TOLLAVEN_BUILD_PACKAGES[@]}" "${TOLLAVEN_RUN_PACKAGES[@]}" \
    nginx-light wget2 curl time bc

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target transfer_driver >/dev/null
driver="$build/bench/transfer_driver"

work="$(mktemp -d /dev/shm/tollaven-login-XXXXXX)"
chmod 755 "$work"
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

user=alice
password=Secret1
mkdir -p "$work/www/open" "$work/out"
head -c $((2000 * 16384)) /dev/urandom >"$work/small.all"
split -a 4 -d -b 16384 "$work/small.all" "$work/www/open/f"
rm "$work/small.all"
# The same files behind the login.
ln -s "$work/www/open" "$work/www/private"
echo "$user:{PLAIN}$password" >"$work/htpasswd"
chmod -R a+rX "$work/www" "$work/htpasswd"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 4;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    default_type application/octet-stream;
    server {
        listen 127.0.0.1:$port;
        root $work/www;
        location /private/ {
            auth_basic "Tollaven";
            auth_basic_user_file $work/htpasswd;
        }
    }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do
    curl -s -o /dev/null -u "$user:$password" "http://127.0.0.1:$port/private/f0000" && break
    sleep 0.1
done

open_list="$work/open.list"
login_list="$work/login.list"
plain_list="$work/private.list"
curl_config="$work/private.curl"
: >"$open_list"
: >"$login_list"
: >"$plain_list"
: >"$curl_config"
for file in "$work"/www/open/f*; do
    name="$(basename "$file")"
    echo "http://127.0.0.1:$port/open/$name" >>"$open_list"
    echo "http://$user:$password@127.0.0.1:$port/private/$name" >>"$login_list"
    echo "http://127.0.0.1:$port/private/$name" >>"$plain_list"
    echo "url = \"http://127.0.0.1:$port/private/$name\"" >>"$curl_config"
done

check() {
    [ "$(ls "$work/out" | wc -l)" -eq 2000 ] && cat "$work"/out/f* | cmp -s - <(cat "$work"/www/open/f*)
}

results=()
run() {
    local name="$1"
    shift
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
        [ "$status" = ok ] && ! check && status=WRONG
        if [ -z "$best" ] || [ "$(echo "$wall < ${best%% *}" | bc)" = 1 ]; then
            best="$wall $cpu $status"
        fi
    done
    results+=("$name|$best")
}

run "tollaven driver -8, no login" "$driver" --connections 8 --no-log --out "$work/out" --list "$open_list"
run "tollaven driver -8, Basic" "$driver" --connections 8 --no-log --out "$work/out" --list "$login_list"
run "wget2 --max-threads=8, Basic" wget2 -q --max-threads=8 --http-user="$user" \
    --http-password="$password" --auth-no-challenge -P "$work/out" -i "$plain_list"
run "curl --parallel-max 8, Basic" curl -s --parallel --parallel-max 8 -u "$user:$password" \
    --remote-name-all --output-dir "$work/out" -K "$curl_config"

printf '\n%-32s %9s %9s %9s %10s %s\n' tool "wall s" "user s" "sys s" "MB/s" check
for row in "${results[@]}"; do
    IFS='|' read -r name figures <<<"$row"
    read -r wall user_s sys status <<<"$figures"
    rate=$(echo "scale=0; $((2000 * 16384)) / $wall / 1000000" | bc)
    printf '%-32s %9.3f %9.2f %9.2f %10s %s\n' "$name" "$wall" "$user_s" "$sys" "$rate" "$status"
done
