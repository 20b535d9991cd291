#!/usr/bin/env bash
# The Chisel window after disassembling examples/hello.asm's binary (assembled by anvil-cli), at its
# load address 8000, with the listing view chosen: OUTDIR/chisel.png. The window runs on a virtual X
# server; its own settings go to a scratch folder, never to the user's.
#
#   scripts/screenshots.d/20-chisel.sh build/bin docs/images
set -euo pipefail
bin=$(cd "${1:?usage: 20-chisel.sh BIN_DIR OUT_DIR}" && pwd)
out=$(mkdir -p "${2:?usage: 20-chisel.sh BIN_DIR OUT_DIR}" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in xvfb-run xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "20-chisel: $tool is missing" >&2; exit 2; }
done
[ -x "$bin/chisel" ] || { echo "20-chisel: no chisel in $bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/chisel-shot.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bin/anvil-cli" -b "$work/hello.bin" "$root/examples/hello.asm" >/dev/null

mkdir -p "$work/config/Larkspur_Software"
printf '[General]\nview=optList\nformat=optRTF\n' >"$work/config/Larkspur_Software/Chisel.conf"

cat >"$work/shoot.sh" <<'SHOOT'
set -euo pipefail
work=$1 bin=$2
cd "$work"
XDG_CONFIG_HOME="$work/config" "$bin/chisel" --offset 8000 --run hello.bin 2>/dev/null &
pid=$!
geometry=""
for _ in $(seq 50); do
  sleep 0.2
  geometry=$(xwininfo -root -tree | awk '/\("chisel" "Chisel"\)/ { print $(NF-1); exit }')
  [ -n "$geometry" ] && break
done
[ -n "$geometry" ] || { kill "$pid"; echo "20-chisel: the window did not come up" >&2; exit 1; }
sleep 1  # the run and its repaint
import -window root "$work/root.png"
kill "$pid"
convert "$work/root.png" -crop "$geometry" +repage "$work/chisel.png"
SHOOT
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/shoot.sh" "$work" "$bin"
cp "$work/chisel.png" "$out/chisel.png"
echo "20-chisel: $out/chisel.png"
