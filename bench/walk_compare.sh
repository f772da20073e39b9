#!/bin/bash
# The site walker beside the transfer engine alone, in one run, on one nginx on loopback, every
# file served from and written to a RAM folder (/dev/shm): the walk driver fetches one start
# node's file children (a URL mask of 1 000 and of 10 000 files of 1 KiB) over 8 connections, and
# the transfer driver fetches the same files from a list. What the walker adds is the difference;
# its cost per file at 10 000 against that at 1 000 shows whether it grows with the walk. Then
# the time Clear takes to give back a project of 1 000 000 nodes.
# Then a generated site of 1 000 and of 10 000 pages (page i links to pages 10i+1 ... 10i+10, to
# its parent and to the start page, so every page is within four links of the start) mirrored
# to depth 5 by the walker (a site download, "Recursion" 5, 8 connections), by
# `wget2 -r -l 5 --max-threads=8` and by `wget -r -l 5`, robots off; a run counts only when the
# output folder holds exactly the served pages.
# Installs what is missing (as root, or through sudo), builds both drivers in Release into a build
# folder of its own, and prints one table: the best of $REPEAT runs of each (wall time, and the
# user and system CPU of that run), what each walk driver adds to the transfer driver's time and
# its cost per file at 10 000 files against 1 000, and the walk driver's memory per fetched node.
#
#   bench/walk_compare.sh [build folder]      (default: build/bench-transfer)
#
# CLEAR_NODES sets the size of the project that is cleared (default 1000000). OTHER_WALKER names
# a second walk driver (an older build, say) that runs right after this one in every round, so
# that both see the same load.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
clear_nodes="${CLEAR_NODES:-1000000}"
source "$root/bench/compare_support.sh"
build="${1:-$root/build/bench-transfer}"
compare_setup "$build" nginx-light wget wget2
cmake --build "$build" --target walk_driver >/dev/null
walker="$build/bench/walk_driver"

for count in 1000 10000; do
    mkdir -p "$work/www/w$count"
    head -c $((count * 1024)) /dev/urandom >"$work/w$count.all"
    split -a 5 -d -b 1024 --additional-suffix=.bin "$work/w$count.all" "$work/www/w$count/t"
    rm "$work/w$count.all"
done
# make_site <pages>: $work/www/s<pages>/p<i>.html, about 2 KiB each.
make_site() {
    python3 - "$work/www/s$1" "$1" <<'PY'
import os, sys
folder, pages = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
text = "<p>Some running text of the page, with <b>markup</b> &amp; entities.</p>\n" * 24
for i in range(pages):
    links = [f'<a href="p{c}.html">page {c}</a>' for c in range(10 * i + 1, min(10 * i + 11, pages))]
    up = f'<a href="p{(i - 1) // 10}.html">up</a> <a href="p0.html">start</a>' if i else ""
    with open(f"{folder}/p{i}.html", "w") as out:
        out.write(f"<html><head><title>Page {i}</title></head><body>{up}\n{text}"
                  f"<ul><li>{'<li>'.join(links)}</ul></body></html>\n")
PY
}
for count in 1000 10000; do
    make_site $count
done
chmod -R a+rX "$work/www"
compare_start_nginx 4 "keepalive_requests 100000;"
base="http://127.0.0.1:$nginx_port"

# compare_walkers <label> <check> <walk driver options...>: the walk driver, and $OTHER_WALKER
# (when set) right after it.
compare_walkers() {
    local label="$1" check="$2"
    shift 2
    compare_run "$label" "$check" "$walker" "$@"
    [ -z "${OTHER_WALKER:-}" ] || compare_run "${label/walk/other walk}" "$check" "$OTHER_WALKER" "$@"
}

# check <count>: whether the output folder holds exactly what was served.
check() {
    [ "$(ls "$work/out" | wc -l)" -eq "$1" ] &&
        cat "$work"/out/* | cmp -s - <(cat "$work/www/w$1"/*)
}

for count in 1000 10000; do
    : >"$work/w$count.list"
    for file in "$work/www/w$count"/*; do
        echo "$base/w$count/$(basename "$file")" >>"$work/w$count.list"
    done
    last=$(printf '%05d' $((count - 1)))
    # Both keep a log of every transfer, as the program does.
    compare_run "$count|transfer driver -8" "check $count" \
        "$driver" --connections 8 --out "$work/out" --list "$work/w$count.list"
    compare_walkers "$count|walk driver -8" "check $count" \
        --connections 8 --out "$work/out" --mask "$base/w$count/t<00000-$last>.bin"
done

# check_site <pages>: whether the output folder holds exactly the site's pages with their bytes.
check_site() {
    [ "$(find "$work/out" -type f | wc -l)" -eq "$1" ] && diff -rq "$work/www/s$1" "$work/out/s$1" >/dev/null
}

for count in 1000 10000; do
    start="$base/s$count/p0.html"
    compare_walkers "$count|walker site -8 -r5" "check_site $count" \
        --connections 8 --out "$work/out" --site "$start" --recursion 5
    compare_run "$count|wget2 -r -l5 8 threads" "check_site $count" \
        wget2 -q -r -l 5 --max-threads=8 --robots=off -nH -P "$work/out" "$start"
    compare_run "$count|wget -r -l5" "check_site $count" \
        wget -q -r -l 5 -e robots=off -nH -P "$work/out" "$start"
done

printf '\n%-6s %-22s %9s %9s %9s %12s %s\n' files driver "wall s" "user s" "sys s" "us/file" check
for row in "${results[@]}"; do
    IFS='|' read -r count name figures <<<"$row"
    read -r wall user sys status <<<"$figures"
    per=$(echo "scale=1; $wall * 1000000 / $count" | bc)
    printf '%-6s %-22s %9.3f %9.2f %9.2f %12s %s\n' "$count" "$name" "$wall" "$user" "$sys" "$per" "$status"
done
echo

# wall_of <files> <driver>: the best wall time of that row of the table.
wall_of() {
    local row
    for row in "${results[@]}"; do
        if [[ "$row" == "$1|$2|"* ]]; then
            row="${row#*|*|}"
            echo "${row%% *}"
            return
        fi
    done
}
# What each walker adds to the engine alone, and its cost per file at 10 000 files against that
# at 1 000 (the goals: at most +10% and at most 1.2x).
for walk in "walk driver -8" ${OTHER_WALKER:+"other walk driver -8"}; do
    for count in 1000 10000; do
        printf '%s over the transfer driver, %s files: %+.1f%%\n' "$walk" "$count" \
            "$(echo "scale=4; ($(wall_of $count "$walk") / $(wall_of $count "transfer driver -8") - 1) * 100" | bc)"
    done
    printf '%s per file, 10000 files against 1000: %.2fx\n' "$walk" \
        "$(echo "scale=4; $(wall_of 10000 "$walk") / 10 / $(wall_of 1000 "$walk")" | bc)"
done
echo
rm -rf "$work/out" && mkdir -p "$work/out"
echo "memory (walk of 10000 files): $("$walker" --connections 8 --out "$work/out" --mask "$base/w10000/t<00000-09999>.bin")"
if [ -n "${OTHER_WALKER:-}" ]; then
    rm -rf "$work/out" && mkdir -p "$work/out"
    echo "other walker's memory: $("$OTHER_WALKER" --connections 8 --out "$work/out" --mask "$base/w10000/t<00000-09999>.bin")"
fi
echo "clear: $("$walker" --clear "$clear_nodes")"
