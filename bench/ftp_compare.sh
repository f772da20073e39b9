#!/bin/bash
# The transfer engine's FTP session beside other FTP clients, in one run, on one vsftpd on
# loopback (anonymous, passive data connections), every file served from and written to a RAM
# folder (/dev/shm) so that no disk decides the result:
#   1. one 1 GiB RETR over one connection: the engine's driver, curl, wget, aria2c and lftp;
#   2. 500 files of 64 KiB over 4 connections: the driver, `lftp mirror --parallel=4` and
#      `aria2c -j4`.
# aria2c keeps its last data connections open while it waits for the reply after the data, which
# vsftpd sends only once the client has closed them: its -j4 runs end with its 60 s time-outs
# ("Timeout before receiving transfer complete" in its log), which their wall times include.
# vsftpd needs root: run as root, or the script asks sudo for its installs and fails to start it.
# Prints one table: the best of $REPEAT runs of each (wall time, and the user and system CPU of
# that run).
#
#   bench/ftp_compare.sh [build folder]      (default: build/bench-transfer)
#
# CASES picks the cases (default "big many"); OTHER_DRIVER names a second driver binary (an older
# build, say) run right after the first in every case, so that both see the same load.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
cases="${CASES:-big many}"
other_driver="${OTHER_DRIVER:-}"
source "$root/bench/compare_support.sh"
compare_setup "${1:-$root/build/bench-transfer}" vsftpd curl wget aria2 lftp

wants() { [[ " $cases " == *" $1 "* ]]; }

# The files to serve, readable by vsftpd's "ftp" account; its root may not be writable by it.
mkdir -p "$work/www/many" "$work/empty" "$work/out"
wants big && head -c 1073741824 /dev/urandom >"$work/www/big.bin"
if wants many; then
    head -c $((500 * 65536)) /dev/urandom >"$work/many.all"
    split -a 3 -d -b 65536 "$work/many.all" "$work/www/many/f"
    rm "$work/many.all"
fi
chmod -R a+rX "$work/www"

port="$(compare_free_port)"
cat >"$work/vsftpd.conf" <<CONF
listen=YES
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$work/www
no_anon_password=YES
secure_chroot_dir=$work/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
connect_from_port_20=NO
max_clients=0
max_per_ip=0
xferlog_enable=NO
CONF
compare_start vsftpd "$port" /usr/sbin/vsftpd "$work/vsftpd.conf"

base="ftp://127.0.0.1:$port"
if wants many; then
    for file in "$work/www/many"/*; do
        echo "$base/many/$(basename "$file")"
    done >"$work/many.list"
fi

# check <case>: whether the output folder holds exactly what was served.
check() {
    if [ "$1" = big ]; then
        cmp -s "$work/out/big.bin" "$work/www/big.bin"
    else
        [ "$(ls "$work/out" | wc -l)" -eq 500 ] &&
            cat "$work"/out/* | cmp -s - <(cat "$work/www/many"/*)
    fi
}

# run <case> <name> <command...>
run() {
    local case="$1" name="$2"
    shift 2
    compare_run "$case|$name" "check $case" "$@"
}

if wants big; then
    compare_drivers big "" --connections 1 --out "$work/out" "$base/big.bin"
    compare_drivers big ", no logs" --connections 1 --no-log --out "$work/out" "$base/big.bin"
    run big "curl" curl -s -o "$work/out/big.bin" "$base/big.bin"
    run big "wget" wget -q -O "$work/out/big.bin" "$base/big.bin"
    run big "aria2c -x1" aria2c -q -x1 --allow-overwrite=true -d "$work/out" -o big.bin \
        "$base/big.bin"
    run big "lftp get" lftp -c "open $base; get /big.bin -o $work/out/big.bin"
fi
if wants many; then
    compare_drivers many " -4" --connections 4 --out "$work/out" --list "$work/many.list"
    compare_drivers many " -4, no logs" --connections 4 --no-log --out "$work/out" \
        --list "$work/many.list"
    run many "lftp mirror --parallel=4" lftp -c "open $base; mirror --parallel=4 /many $work/out"
    run many "aria2c -j4" aria2c -q -j4 --allow-overwrite=true -d "$work/out" -i "$work/many.list"
fi

case_bytes() {
    case "$1" in
    big) echo 1073741824 ;;
    *) echo $((500 * 65536)) ;;
    esac
}
compare_print
