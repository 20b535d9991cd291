#!/usr/bin/env bash
# The CPU window's screenshot: the counter example and its listing from anvil-cli, kestrel started with
# both, a breakpoint on source line 23 ("count: lxi h,DISP+4" at 800F), the program run with 8000@R, two
# steps to the "call HEX2" of line 25, register A typed in, the CPU window grabbed.
# Usage: 35-kestrel-cpu.sh BIN_DIR OUT_DIR   (writes OUT_DIR/kestrel-cpu.png)
set -euo pipefail
bin=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/anvil-cli" -x "$work/counter.hex" -l "$work/counter.ls" "$root/examples/counter.asm" > "$work/anvil.txt"
# Settings of a fresh user, so the picture does not depend on who runs it.
export XDG_CONFIG_HOME=$work/config
run=("$bin/kestrel" --silent --listing "$work/counter.ls" --break 800F "$work/counter.hex" --keys 8000@R
     --step 2 --set A=42 --screenshot-cpu "$out/kestrel-cpu.png")
if command -v xvfb-run > /dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
echo "wrote $out/kestrel-cpu.png"
