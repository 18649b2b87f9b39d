#!/usr/bin/env bash
# Fails, listing them, if any of our sources differs from what .clang-format describes.
# tools/apply_format.sh formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}

export CLANG_FORMAT
differ=$(tools/format_sources.sh | xargs -P "$(nproc)" -n 1 \
    sh -c '"$CLANG_FORMAT" --dry-run --Werror "$1" > /dev/null 2>&1 || echo "$1"' check_format | sort)
if [ -n "$differ" ]; then
    echo "check_format: these files differ from .clang-format (tools/apply_format.sh formats them):"
    echo "$differ" | sed 's/^/  /'
    exit 1
fi
echo "check_format: $(tools/format_sources.sh | wc -l) files as .clang-format describes"
