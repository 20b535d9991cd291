#!/usr/bin/env bash
# Kestrel's screenshot: the counter example assembled with anvil-cli, keyed into the board through
# "Programm laden...", started with 8000@R, and the window grabbed while it counts.
# Usage: 30-kestrel.sh BIN_DIR OUT_DIR   (writes OUT_DIR/kestrel.png)
set -euo pipefail
bin=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/anvil-cli" -x "$work/counter.hex" "$root/examples/counter.asm" > /dev/null
# Settings of a fresh user, so the picture does not depend on who runs it.
export XDG_CONFIG_HOME=$work/config
run=("$bin/kestrel" --silent --load-program "$work/counter.hex" --keys 8000@R --screenshot "$out/kestrel.png")
if command -v xvfb-run > /dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
echo "wrote $out/kestrel.png"
