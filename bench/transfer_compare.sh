#!/bin/bash
# The transfer engine beside other download tools, in one run, on one nginx on loopback, every
# file served from and written to a RAM folder (/dev/shm) so that no disk decides the result:
#   1. one 1 GiB file over one connection;
#   2. 2000 files of 16 KiB over 8 connections;
#   3. 20 000 files of 1 KiB over 8 connections, where the cost per request is all there is;
#   4. the 2000 files of case 2 behind a Basic login (nginx auth_basic): the engine with the login
#      in its addresses (sent before any challenge, so it should cost no round trip against its
#      own run of case 2), wget2 and curl with the same login.
# Besides the tools (wget2, curl, wget, aria2c) it runs the engine's driver and a bare
# receive-and-write loop (1 MiB buffers, keep-alive, no engine), the practical limit.
# Installs what is missing (as root, or through sudo), builds the driver in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run).
#
#   bench/transfer_compare.sh [build folder]      (default: build/bench-transfer)
#
# CASES picks the cases (default "big small tiny private"); OTHER_DRIVER names a second driver binary
# (an older build, say) run right after the first in every round, so that both see the same load.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
cases="${CASES:-big small tiny private}"
other_driver="${OTHER_DRIVER:-}"
source "$root/bench/compare_support.sh"
compare_setup "${1:-$root/build/bench-transfer}" nginx-light wget2 curl wget aria2

wants() { [[ " $cases " == *" $1 "* ]]; }

# The files to serve.
mkdir -p "$work/www/small" "$work/www/tiny" "$work/out"
wants big && head -c 1073741824 /dev/urandom >"$work/www/big.bin"
head -c $((2000 * 16384)) /dev/urandom >"$work/small.all"
split -a 4 -d -b 16384 "$work/small.all" "$work/www/small/f"
rm "$work/small.all"
if wants tiny; then
    head -c $((20000 * 1024)) /dev/urandom >"$work/tiny.all"
    split -a 5 -d -b 1024 "$work/tiny.all" "$work/www/tiny/t"
    rm "$work/tiny.all"
fi
ln -s "$work/www/small" "$work/www/private"
user=alice
password=Secret1
echo "$user:{PLAIN}$password" >"$work/htpasswd"
chmod -R a+rX "$work/www" "$work/htpasswd"

nginx_server_extra="location /private/ { auth_basic \"Tollaven\"; auth_basic_user_file $work/htpasswd; }"
compare_start_nginx 4 "keepalive_requests 100000;"
port="$nginx_port"

base="http://127.0.0.1:$port"
# make_lists <folder>: the address list and the curl configuration of every file in www/<folder>.
make_lists() {
    local file name
    : >"$work/$1.list"
    : >"$work/$1.curl"
    for file in "$work/www/$1"/*; do
        name="$(basename "$file")"
        echo "$base/$1/$name" >>"$work/$1.list"
        echo "url = \"$base/$1/$name\"" >>"$work/$1.curl"
    done
}
make_lists small
wants tiny && make_lists tiny
if wants private; then
    make_lists private
    sed "s#^http://#http://$user:$password@#" "$work/private.list" >"$work/login.list"
fi

# check <case>: whether the output folder holds exactly what was served.
check() {
    if [ "$1" = big ]; then
        cmp -s "$work/out/big.bin" "$work/www/big.bin"
    else
        local count
        count="$(ls "$work/www/$1" | wc -l)"
        [ "$(ls "$work/out" | wc -l)" -eq "$count" ] &&
            cat "$work"/out/* | cmp -s - <(cat "$work/www/$1"/*)
    fi
}

# run <case> <name> <command...>
run() {
    local case="$1" name="$2"
    shift 2
    compare_run "$case|$name" "check $case" "$@"
}

# run_many <case>: every tool on the files of www/<case> over 8 connections.
run_many() {
    local case="$1"
    local list="$work/$case.list"
    compare_drivers "$case" " -8" --connections 8 --out "$work/out" --list "$list"
    compare_drivers "$case" " -8, no logs" --connections 8 --no-log --out "$work/out" --list "$list"
    run "$case" "bare loop -8" "$driver" --bare --connections 8 --out "$work/out" --list "$list"
    run "$case" "wget2 --max-threads=8" wget2 -q --max-threads=8 -P "$work/out" -i "$list"
    run "$case" "curl --parallel-max 8" curl -s --parallel --parallel-max 8 --remote-name-all \
        --output-dir "$work/out" -K "$work/$case.curl"
    run "$case" "wget (1 connection)" wget -q -P "$work/out" -i "$list"
    run "$case" "aria2c -j8" aria2c -q -j8 --allow-overwrite=true -d "$work/out" -i "$list"
}

if wants big; then
    compare_drivers big "" --connections 1 --out "$work/out" "$base/big.bin"
    compare_drivers big ", no logs" --connections 1 --no-log --out "$work/out" "$base/big.bin"
    run big "bare loop, 1 MiB buffer" "$driver" --bare --connections 1 --out "$work/out" "$base/big.bin"
    run big "wget2" wget2 -q -O "$work/out/big.bin" "$base/big.bin"
    run big "curl" curl -s -o "$work/out/big.bin" "$base/big.bin"
    run big "wget" wget -q -O "$work/out/big.bin" "$base/big.bin"
    run big "aria2c -x1" aria2c -q -x1 --allow-overwrite=true -d "$work/out" -o big.bin "$base/big.bin"
fi
wants small && run_many small
wants tiny && run_many tiny
if wants private; then
    run private "tollaven driver -8, no logs" "$driver" --connections 8 --no-log --out "$work/out" \
        --list "$work/login.list"
    run private "wget2 --max-threads=8" wget2 -q --max-threads=8 --http-user="$user" \
        --http-password="$password" --auth-no-challenge -P "$work/out" -i "$work/private.list"
    run private "curl --parallel-max 8" curl -s --parallel --parallel-max 8 -u "$user:$password" \
        --remote-name-all --output-dir "$work/out" -K "$work/private.curl"
fi

case_bytes() {
    case "$1" in
    big) echo 1073741824 ;;
    small | private) echo $((2000 * 16384)) ;;
    *) echo $((20000 * 1024)) ;;
    esac
}
compare_print
