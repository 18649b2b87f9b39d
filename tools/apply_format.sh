#!/usr/bin/env bash
# Formats our sources in place as .clang-format describes (tools/check_format.sh checks them).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
tools/format_sources.sh | xargs -P "$(nproc)" -n 16 "$CLANG_FORMAT" -i
