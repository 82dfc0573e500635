#!/usr/bin/env bash
# The framework GUI's folders depend one way: toolkit, then onyx (the finish), then controls,
# then shell; meters build on the toolkit alone. Lists every include that breaks the order and
# fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [toolkit]="toolkit"
    [onyx]="toolkit onyx"
    [controls]="toolkit onyx controls"
    [shell]="toolkit onyx controls shell"
    [meters]="toolkit meters"
)

status=0
for folder in "${!allowed[@]}"; do
    while IFS=: read -r file line text; do
        used=$(sed -E 's#.*"velto/gui/([a-z]+)/.*#\1#' <<< "$text")
        if [[ " ${allowed[$folder]} " != *" $used "* ]]; then
            echo "$file:$line: $folder/ may not include $used/: $text"
            status=1
        fi
    done < <(grep -rnE '#include "velto/gui/[a-z]+/' "velto/gui/$folder" || true)
done

exit $status
