#!/bin/bash
# Runs the tag parser benchmark against libxml2's HTML parser on real pages: the HTML manual
# that Debian's python3.11-doc package installs (about 530 pages, 48 MB). Installs that package
# and libxml2's development files when they are missing (as root, or through sudo), builds the
# benchmarks in Release into a build folder of their own, and runs the tag parser's entries.
#
#   bench/tag_parser_corpus.sh [build folder]     (default: build/bench-tag-parser)
#
# Nothing of the corpus is kept in the repository.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-tag-parser}"
corpus=/usr/share/doc/python3.11/html

source "$root/scripts/packages.sh"
tollaven_install_missing "${TOLLAVEN_BUILD_PACKAGES[@]}" "${TOLLAVEN_RUN_PACKAGES[@]}" \
    libxml2-dev python3.11-doc

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tollaven_bench
TOLLAVEN_HTML_CORPUS="$corpus" "$build/bench/tollaven_bench" \
    --benchmark_filter='TagParser|Libxml2|LinkExtraction'
