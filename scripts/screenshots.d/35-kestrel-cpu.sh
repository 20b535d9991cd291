#!/usr/bin/env bash
# The CPU window's screenshot: the counter example and its listing from anvil-cli, kestrel started with
# both, a breakpoint on source line 25 ("call HEX2" at 8013), the program run with 8000@R, one step into
# the monitor's HEX2, register A typed in, the CPU window grabbed.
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
run=("$bin/kestrel" --silent --listing "$work/counter.ls" --break 8013 "$work/counter.hex" --keys 8000@R
     --step 1 --set A=42 --screenshot-cpu "$out/kestrel-cpu.png")
if command -v xvfb-run > /dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  QT_QPA_PLATFORM=offscreen "${run[@]}"
fi
echo "wrote $out/kestrel-cpu.png"
