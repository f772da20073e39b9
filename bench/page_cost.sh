#!/bin/bash
# What one page costs a walk beside plain text of the same size: a page of 31 MB of one link
# written again and again (<a href="same.html">), the same page gzip-coded on the wire (nginx's
# gzip_static), and 31 MB of plain text served as a page. The walk driver mirrors each as a site
# download of "Recursion" 2 (the page and the one file it links to) from nginx on loopback, in a
# process of its own, so that its peak resident memory is the walk's. Prints the best wall time
# of $REPEAT runs of each, with that run's CPU and peak memory.
#
#   bench/page_cost.sh [build folder]      (default: build/bench-transfer)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
repeat="${REPEAT:-3}"
source "$root/bench/compare_support.sh"
build="${1:-$root/build/bench-transfer}"
compare_setup "$build" nginx-light
cmake --build "$build" --target walk_driver >/dev/null
walker="$build/bench/walk_driver"

size=$((31 * 1000 * 1000))
mkdir -p "$work/www/plain" "$work/www/gz" "$work/www/text"
python3 - "$work/www" "$size" <<'PY'
import sys
www, size = sys.argv[1], int(sys.argv[2])
link = b'<a href="same.html">'
with open(f"{www}/plain/dense.html", "wb") as out:
    out.write(link * (size // len(link)))
words = b"Some running text of a page, without any markup at all, line after line.\n"
with open(f"{www}/text/text.html", "wb") as out:
    out.write(words * (size // len(words)))
for folder in ("plain", "gz", "text"):
    with open(f"{www}/{folder}/same.html", "wb") as out:
        out.write(b"<html><body>the page every link leads to</body></html>\n")
PY
gzip -9 -c "$work/www/plain/dense.html" >"$work/www/gz/dense.html.gz"
chmod -R a+rX "$work/www"
nginx_server_extra="location /gz/ { gzip_static always; }"
compare_start_nginx 2 "types { text/html html; }"
base="http://127.0.0.1:$nginx_port"

# walk <label> <page path>: the best of $repeat walks, as "label|wall user sys peak status".
walk() {
    local label="$1" page="$2" best="" wall user sys peak status
    for _ in $(seq "$repeat"); do
        rm -rf "$work/out" && mkdir -p "$work/out"
        status=ok
        /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$walker" --out "$work/out" \
            --site "$base$page" --recursion 2 >"$work/walk.log" 2>&1 || status=FAILED
        read -r wall user sys peak <"$work/time.txt"
        if [ -z "$best" ] || [ "$(echo "$wall < ${best%% *}" | bc)" = 1 ]; then
            best="$wall $user $sys $peak $status"
        fi
    done
    results+=("$label|$best")
}

walk "31 MB of one link, plain" /plain/dense.html
walk "31 MB of one link, gzip-coded ($(($(stat -c %s "$work/www/gz/dense.html.gz") / 1000)) KB)" \
    /gz/dense.html
walk "31 MB of plain text" /text/text.html

printf '\n%-40s %9s %9s %9s %9s %s\n' page "wall s" "user s" "sys s" "peak MB" check
for row in "${results[@]}"; do
    IFS='|' read -r label figures <<<"$row"
    read -r wall user sys peak status <<<"$figures"
    printf '%-40s %9.3f %9.2f %9.2f %9d %s\n' "$label" "$wall" "$user" "$sys" $((peak / 1024)) \
        "$status"
done
