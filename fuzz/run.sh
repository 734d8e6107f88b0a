#!/bin/sh
# Runs every fuzz target of a fuzz build (make fuzz) for FUZZ_SECONDS each (30 by default), on a
# corpus seeded from content/, tests/content/ and fuzz/corpus/. A crash, a sanitizer report, an
# uncaught exception or a time-out stops the run with a non-zero status and leaves the input that
# did it as BUILD/crash-<target>-*.
set -eu
BUILD=${1:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CORPUS="$BUILD/corpus"
mkdir -p "$CORPUS/content" "$CORPUS/prefstore" "$CORPUS/datetime" "$CORPUS/translations" "$CORPUS/wav" \
  "$CORPUS/haptics" "$CORPUS/input" "$CORPUS/font"
for folder in content tests/content; do
  (cd "$ROOT/$folder" && find . -name '*.json') | while read -r f; do
    name=$(echo "$folder/${f#./}" | tr '/' '_')
    cp "$ROOT/$folder/$f" "$CORPUS/content/$name"
  done
done
cp "$ROOT"/fuzz/corpus/datetime/* "$CORPUS/datetime/"
# The readers that have no JSON content of their own are seeded with what the game ships: its
# language documents, sounds and haptic clips, and the levels' scripted timelines.
cp "$ROOT"/content/Localization/*.xml "$CORPUS/translations/"
cp "$ROOT"/content/Sounds/*.wav "$CORPUS/wav/"
cp "$ROOT"/content/Haptics/*.json "$CORPUS/haptics/"
cp "$ROOT"/tests/levels/*.json "$CORPUS/input/"
# The shipped fonts, cut to the shipped texts, are small enough to mutate whole.
cp "$ROOT"/content/Fonts/*.ttf "$CORPUS/font/"

status=0
for target in content:16384 prefstore:600 datetime:128 translations:8192 wav:131072 haptics:4096 input:8192 font:65536; do
  name=${target%%:*}
  maxlen=${target#*:}
  log="$BUILD/fuzz-$name.log"
  printf 'fuzz_%s: %s s ... ' "$name" "$SECONDS_EACH"
  if "$BUILD/bin/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" \
      -artifact_prefix="$BUILD/crash-$name-" "$CORPUS/$name" >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || echo "done"
  else
    echo "FAILED (see $log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
