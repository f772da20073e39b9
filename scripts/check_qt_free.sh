#!/usr/bin/env bash
# Fails when a layer that must build without Qt includes a Qt header or links a Qt library.
# Usage: scripts/check_qt_free.sh [repository root]
set -uo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root" || exit 2

folders=()
for folder in core net links imaging res platform/kernel platform/net platform/security \
              platform/registry; do
    [ -d "$folder" ] && folders+=("$folder")
done

status=0
# Qt's headers all start with Q (QWidget, QtCore/..., qglobal.h is reached through them).
includes=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*>|q[a-z]+\.h>)' \
               --include='*.h' --include='*.cpp' --include='*.inc' "${folders[@]}")
if [ -n "$includes" ]; then
    echo "Qt headers included where Qt is not allowed:"
    echo "$includes"
    status=1
fi
# Linking the window libraries would bring Qt in with them.
links=$(grep -rnE 'Qt[56]?::|find_package\(Qt|AUTOMOC|AUTOUIC|[[:space:]]QT([[:space:]]|$)|platform_(window|shell)' \
            --include='CMakeLists.txt' --include='*.cmake' "${folders[@]}")
if [ -n "$links" ]; then
    echo "Qt linked where Qt is not allowed:"
    echo "$links"
    status=1
fi
[ $status -eq 0 ] && echo "No Qt in: ${folders[*]}"
exit $status
