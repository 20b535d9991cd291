#!/usr/bin/env bash
# Anvil's screenshot: the window after assembling examples/hello.asm, written to OUTDIR/anvil.png.
# Runs on a virtual X server when xvfb-run is there, else on Qt's offscreen platform.
#
#   scripts/screenshots.d/10-anvil.sh BIN_DIR OUTDIR
set -euo pipefail
bin=$(cd "${1:?usage: 10-anvil.sh BIN_DIR OUTDIR}" && pwd)
out=${2:?usage: 10-anvil.sh BIN_DIR OUTDIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
[ -x "$bin/anvil" ] || { echo "10-anvil.sh: no anvil in $bin" >&2; exit 2; }

# The example is assembled from the repository's root, so the path box shows examples/hello.asm.
cd "$root"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/anvil" --screenshot "$out/anvil.png" examples/hello.asm
else
  QT_QPA_PLATFORM=offscreen "$bin/anvil" --screenshot "$out/anvil.png" examples/hello.asm
fi
echo "anvil.png written to $out"
