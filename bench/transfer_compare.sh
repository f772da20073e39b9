#!/bin/bash
# The transfer engine beside other download tools, in one run, on one nginx on loopback, every
# file served from and written to a RAM folder (/dev/shm) so that no disk decides the result:
#   1. one 1 GiB file over one connection;
#   2. 2000 files of 16 KiB over 8 connections;
#   3. the same 2000 files behind a Basic login (nginx auth_basic): the engine with the login in
#      its addresses (sent before any challenge, so it should cost no round trip against its
#      own run of case 2), wget2 and curl with the same login.
# Besides the tools (wget2, curl, wget, aria2c) it runs the engine's driver and a bare
# receive-and-write loop (1 MiB buffers, keep-alive, no engine), the practical limit.
# Installs what is missing (as root, or through sudo), builds the driver in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run).
#
#   bench/transfer_compare.sh [build folder]      (default: build/bench-transfer)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-transfer}"
repeat="${REPEAT:-3}"

source "$root/scripts/packages.sh"
tollaven_install_missing "${TOLLAVEN_BUILD_PACKAGES[@]}" "${TOLLAVEN_RUN_PACKAGES[@]}" \
    nginx-light wget2 curl wget aria2 time bc

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target transfer_driver >/dev/null
driver="$build/bench/transfer_driver"

work="$(mktemp -d /dev/shm/tollaven-compare-XXXXXX)"
chmod 755 "$work"
nginx_pid=""
cleanup() {
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The files to serve.
mkdir -p "$work/www/small" "$work/out"
head -c 1073741824 /dev/urandom >"$work/www/big.bin"
head -c $((2000 * 16384)) /dev/urandom >"$work/small.all"
split -a 4 -d -b 16384 "$work/small.all" "$work/www/small/f"
rm "$work/small.all"
ln -s "$work/www/small" "$work/www/private"
user=alice
password=Secret1
echo "$user:{PLAIN}$password" >"$work/htpasswd"
chmod -R a+rX "$work/www" "$work/htpasswd"

# nginx on a free loopback port.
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
    curl -s -o /dev/null "http://127.0.0.1:$port/small/f0000" && break
    sleep 0.1
done

base="http://127.0.0.1:$port"
list="$work/small.list"
curl_config="$work/small.curl"
: >"$list"
: >"$curl_config"
login_list="$work/login.list"
private_list="$work/private.list"
private_config="$work/private.curl"
: >"$login_list"
: >"$private_list"
: >"$private_config"
for file in "$work"/www/small/f*; do
    name="$(basename "$file")"
    echo "$base/small/$name" >>"$list"
    echo "url = \"$base/small/$name\"" >>"$curl_config"
    echo "http://$user:$password@127.0.0.1:$port/private/$name" >>"$login_list"
    echo "$base/private/$name" >>"$private_list"
    echo "url = \"$base/private/$name\"" >>"$private_config"
done

# check <case>: whether the output folder holds exactly what was served.
check() {
    if [ "$1" = big ]; then
        cmp -s "$work/out/big.bin" "$work/www/big.bin"
    else
        [ "$(ls "$work/out" | wc -l)" -eq 2000 ] && cat "$work"/out/f* | cmp -s - <(cat "$work"/www/small/f*)
    fi
}

results=()
# run <case> <name> <command...>: the best wall time of $repeat runs, with that run's CPU.
run() {
    local case="$1" name="$2"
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
        [ "$status" = ok ] && ! check "$case" && status=WRONG
        if [ -z "$best" ] || [ "$(echo "$wall < ${best%% *}" | bc)" = 1 ]; then
            best="$wall $cpu $status"
        fi
    done
    results+=("$case|$name|$best")
}

run big "tollaven driver" "$driver" --connections 1 --out "$work/out" "$base/big.bin"
run big "tollaven driver, no logs" "$driver" --connections 1 --no-log --out "$work/out" "$base/big.bin"
run big "bare loop, 1 MiB buffer" "$driver" --bare --connections 1 --out "$work/out" "$base/big.bin"
run big "wget2" wget2 -q -O "$work/out/big.bin" "$base/big.bin"
run big "curl" curl -s -o "$work/out/big.bin" "$base/big.bin"
run big "wget" wget -q -O "$work/out/big.bin" "$base/big.bin"
run big "aria2c -x1" aria2c -q -x1 --allow-overwrite=true -d "$work/out" -o big.bin "$base/big.bin"

run small "tollaven driver -8" "$driver" --connections 8 --out "$work/out" --list "$list"
run small "tollaven driver -8, no logs" "$driver" --connections 8 --no-log --out "$work/out" --list "$list"
run small "bare loop -8" "$driver" --bare --connections 8 --out "$work/out" --list "$list"
run small "wget2 --max-threads=8" wget2 -q --max-threads=8 -P "$work/out" -i "$list"
run small "curl --parallel-max 8" curl -s --parallel --parallel-max 8 --remote-name-all \
    --output-dir "$work/out" -K "$curl_config"
run small "wget (1 connection)" wget -q -P "$work/out" -i "$list"
run small "aria2c -j8" aria2c -q -j8 --allow-overwrite=true -d "$work/out" -i "$list"

run login "tollaven driver -8, no logs" "$driver" --connections 8 --no-log --out "$work/out" \
    --list "$login_list"
run login "wget2 --max-threads=8" wget2 -q --max-threads=8 --http-user="$user" \
    --http-password="$password" --auth-no-challenge -P "$work/out" -i "$private_list"
run login "curl --parallel-max 8" curl -s --parallel --parallel-max 8 -u "$user:$password" \
    --remote-name-all --output-dir "$work/out" -K "$private_config"

printf '\n%-6s %-30s %9s %9s %9s %10s %s\n' case tool "wall s" "user s" "sys s" "MB/s" check
for row in "${results[@]}"; do
    IFS='|' read -r case name figures <<<"$row"
    read -r wall user sys status <<<"$figures"
    if [ "$case" = big ]; then bytes=1073741824; else bytes=$((2000 * 16384)); fi
    rate=$(echo "scale=0; $bytes / $wall / 1000000" | bc)
    printf '%-6s %-30s %9.3f %9.2f %9.2f %10s %s\n' "$case" "$name" "$wall" "$user" "$sys" "$rate" "$status"
done
