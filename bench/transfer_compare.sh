#!/bin/bash
# The transfer engine beside other download tools, in one run, on one nginx on loopback, every
# file served from and written to a RAM folder (/dev/shm) so that no disk decides the result:
#   1. one 1 GiB file over one connection;
#   2. 2000 files of 16 KiB over 8 connections.
# Besides the tools (wget2, curl, wget, aria2c) it runs the engine's driver and a bare
# receive-and-write loop (1 MiB buffers, keep-alive, no engine), the practical limit.
# Installs what is missing (as root, or through sudo), builds the driver in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run).
#
#   bench/transfer_compare.sh [build folder]      (default: build/bench-transfer)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
source "$root/bench/compare_support.sh"
compare_setup "${1:-$root/build/bench-transfer}" nginx-light wget2 curl wget aria2

# The files to serve.
mkdir -p "$work/www/small" "$work/out"
head -c 1073741824 /dev/urandom >"$work/www/big.bin"
head -c $((2000 * 16384)) /dev/urandom >"$work/small.all"
split -a 4 -d -b 16384 "$work/small.all" "$work/www/small/f"
rm "$work/small.all"
chmod -R a+rX "$work/www"

compare_start_nginx 4 "keepalive_requests 100000;"
port="$nginx_port"

base="http://127.0.0.1:$port"
list="$work/small.list"
curl_config="$work/small.curl"
: >"$list"
: >"$curl_config"
for file in "$work"/www/small/f*; do
    name="$(basename "$file")"
    echo "$base/small/$name" >>"$list"
    echo "url = \"$base/small/$name\"" >>"$curl_config"
done

# check <case>: whether the output folder holds exactly what was served.
check() {
    if [ "$1" = big ]; then
        cmp -s "$work/out/big.bin" "$work/www/big.bin"
    else
        [ "$(ls "$work/out" | wc -l)" -eq 2000 ] && cat "$work"/out/f* | cmp -s - <(cat "$work"/www/small/f*)
    fi
}

# run <case> <name> <command...>
run() {
    local case="$1" name="$2"
    shift 2
    compare_run "$case|$name" "check $case" "$@"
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

printf '\n%-6s %-30s %9s %9s %9s %10s %s\n' case tool "wall s" "user s" "sys s" "MB/s" check
for row in "${results[@]}"; do
    IFS='|' read -r case name figures <<<"$row"
    read -r wall user sys status <<<"$figures"
    if [ "$case" = big ]; then bytes=1073741824; else bytes=$((2000 * 16384)); fi
    rate=$(echo "scale=0; $bytes / $wall / 1000000" | bc)
    printf '%-6s %-30s %9.3f %9.2f %9.2f %10s %s\n' "$case" "$name" "$wall" "$user" "$sys" "$rate" "$status"
done
