#!/bin/bash
# The page's rows: the bytes of each file the page loads (raw, gzip -9, brotli 11, as the build
# precompresses them), and the first drawn frame in headless chromium as a phone, at CPU x1 and x4
# (loads of the two taking turns) and on a shared 1.6 Mbit/s, 150 ms link from a cold cache through
# the compressing server (scripts/web-bench.mjs), medians with min and max.
#   bench/web.sh [BUILD]        (after `make web`; RUNS loads of each, default 7, 3 on the link)
set -euo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WEB=${WEB:-$BUILD/web}
if [ ! -f "$WEB/game.wasm" ]; then
  echo "the page's rows: no page at $WEB (make web)"
  exit 0
fi
printf '%-26s %10s %10s %10s\n' "page file" raw gzip brotli
total=(0 0 0)
for f in index.html game.js game.wasm game.data sw.js manifest.webmanifest icon.svg; do
  [ -f "$WEB/$f" ] || continue
  sizes=($(stat -c %s "$WEB/$f" "$WEB/$f.gz" "$WEB/$f.br" 2>/dev/null || true))
  [ ${#sizes[@]} = 3 ] || sizes=($(stat -c %s "$WEB/$f") $(gzip -9c "$WEB/$f" | wc -c) "-")
  printf '%-26s %10s %10s %10s\n' "$f" "${sizes[@]}"
  for i in 0 1 2; do [ "${sizes[$i]}" = - ] || total[$i]=$((total[$i] + sizes[$i])); done
done
printf '%-26s %10s %10s %10s\n' "all" "${total[@]}"
if ! [ -x /usr/bin/chromium ] || ! [ -d "$BUILD/web-tools/node_modules/puppeteer-core" ]; then
  echo "first drawn frame: no chromium or puppeteer (make web-tools)"
  exit 0
fi
FRAMES=0 RUNS=${RUNS:-7} WEB="$WEB" node "$ROOT/scripts/web-bench.mjs" "$BUILD" | grep -v '^bytes sent' | sed 1d
NET=shared RUNS=${NET_RUNS:-3} WEB="$WEB" node "$ROOT/scripts/web-bench.mjs" "$BUILD" | sed 1d
