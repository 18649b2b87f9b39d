#!/usr/bin/env bash
# Seed corpus for fuzz_edits_string: "edits" texts, well formed and damaged.
set -euo pipefail
OUT=$1
mkdir -p "$OUT"
i=0
while IFS= read -r line; do
    printf '%s' "$line" > "$OUT/seed$i"
    i=$((i + 1))
done <<'SEEDS'
60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;
60,1.0,2.0;61,abc,2,0.5
 60, 1.5 ,2.5, 0.25;+62,0,1,1
128,1,2,0.5;-1,1,2,0.5;99999999999,1,2,0.5;
60,nan,2,0.5;60,1,inf,0.5;60,1e400,2,0.5;60,1,2,-0.1;
;;;,,,;60,,,;garbage;
21,0.0000,89.9999,0.001;108,0.1000,0.1001,1.000;
SEEDS
