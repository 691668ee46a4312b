#!/usr/bin/env bash
# Counts the instructions of one layout of each benchmark graph under valgrind's callgrind, for
# machines whose CPU counter the benchmark cannot read (it then reports no "instructions").
# Usage: count-instructions.sh [path to MermaidLayeredBench] [kinds] [sizes]
#   kinds: 0 flat, 1 with back edges, 2 with subgraphs (default "0 2"); sizes default "100 1000 5000".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bench="${1:-$root/build/bench/bench/MermaidLayeredBench}"
kinds="${2:-0 2}"
sizes="${3:-100 1000 5000}"
command -v valgrind >/dev/null || { echo "valgrind is missing (see scripts/packages.txt)" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
names=(flat backEdges compound)
for kind in $kinds; do
    for n in $sizes; do
        QUORVEL_LAYOUT_PROBE="$kind $n 1" valgrind --tool=callgrind --callgrind-out-file="$out" \
            --collect-atstart=no --toggle-collect='mermaid::layered::LayeredLayout::layout*' \
            "$bench" >/dev/null 2>&1
        printf '%s/%s instructions=%s\n' "${names[$kind]}" "$n" "$(sed -n 's/^totals: *//p' "$out")"
    done
done
