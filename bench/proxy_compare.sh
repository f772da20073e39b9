#!/bin/bash
# The transfer engine beside curl through three proxies on loopback, in one run: one 1 GiB file
# from nginx, served from and written to a RAM folder (/dev/shm) so that no disk decides it,
#   - microsocks: SOCKS5 with a user name and password;
#   - tinyproxy: a CONNECT tunnel (the engine's https:// proxy address, curl's --proxytunnel);
#   - squid: an HTTP proxy's GET;
# and both directly, for reference. curl is the one other tool that speaks all three. Installs
# what is missing (as root, or through sudo), builds the engine's driver in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run).
#
#   bench/proxy_compare.sh [build folder]      (default: build/bench-proxy)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
source "$root/bench/compare_support.sh"
compare_setup "${1:-$root/build/bench-proxy}" nginx-light squid tinyproxy microsocks curl

mkdir -p "$work/www" "$work/out" "$work/squid"
head -c 1073741824 /dev/urandom >"$work/www/big.bin"
chmod -R a+rX "$work/www"
compare_start_nginx 2

socks_port="$(compare_free_port)"
compare_start microsocks "$socks_port" microsocks -i 127.0.0.1 -p "$socks_port" -u bench -P secret

tiny_port="$(compare_free_port)"
cat >"$work/tinyproxy.conf" <<CONF
Port $tiny_port
Listen 127.0.0.1
Timeout 600
MaxClients 16
LogLevel Warning
Allow 127.0.0.1
CONF
compare_start tinyproxy "$tiny_port" tinyproxy -d -c "$work/tinyproxy.conf"

squid_port="$(compare_free_port)"
cat >"$work/squid/squid.conf" <<CONF
http_port 127.0.0.1:$squid_port
pid_filename $work/squid/squid.pid
cache_log $work/squid/cache.log
access_log none
cache_store_log none
coredump_dir $work/squid
cache deny all
cache_mem 8 MB
pinger_enable off
shutdown_lifetime 1 seconds
http_access allow localhost
http_access deny all
CONF
# As root squid drops to the "proxy" account, which must write its logs.
[ "$(id -u)" -eq 0 ] && chown -R proxy: "$work/squid"
compare_start squid "$squid_port" squid -N -f "$work/squid/squid.conf"

url="http://127.0.0.1:$nginx_port/big.bin"
same() {
    cmp -s "$work/out/big.bin" "$work/www/big.bin"
}
run() {
    local name="$1"
    shift
    compare_run "$name" same "$@"
}

# The engine's driver and curl, each given the proxy (when any) in its own form.
engine=("$driver" --connections 1 --no-log --out "$work/out")
get=(curl -s -o "$work/out/big.bin")
run "direct: tollaven" "${engine[@]}" "$url"
run "direct: curl" "${get[@]}" "$url"
run "SOCKS5 login: tollaven" "${engine[@]}" --proxy "socks5://bench:secret@127.0.0.1:$socks_port" "$url"
run "SOCKS5 login: curl" "${get[@]}" --proxy "socks5://bench:secret@127.0.0.1:$socks_port" "$url"
run "CONNECT tinyproxy: tollaven" "${engine[@]}" --proxy "https://127.0.0.1:$tiny_port" "$url"
run "CONNECT tinyproxy: curl" "${get[@]}" --proxytunnel --proxy "http://127.0.0.1:$tiny_port" "$url"
run "GET squid: tollaven" "${engine[@]}" --proxy "http://127.0.0.1:$squid_port" "$url"
run "GET squid: curl" "${get[@]}" --proxy "http://127.0.0.1:$squid_port" "$url"

printf '\n%-30s %9s %9s %9s %10s %s\n' "path: tool" "wall s" "user s" "sys s" "MB/s" check
for row in "${results[@]}"; do
    IFS='|' read -r name figures <<<"$row"
    read -r wall user sys status <<<"$figures"
    rate=$(echo "scale=0; 1073741824 / $wall / 1000000" | bc)
    printf '%-30s %9.3f %9.2f %9.2f %10s %s\n' "$name" "$wall" "$user" "$sys" "$rate" "$status"
done
