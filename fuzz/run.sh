#!/bin/sh
# Runs every fuzz target of a fuzz build (make fuzz) for FUZZ_SECONDS each (30 by default). Each
# target keeps its corpus in BUILD/corpus/<target>/ from one run to the next: the seeds (from
# content/, tests/, game/ui/ and fuzz/corpus/) are added to it, nothing is taken out. A crash, a
# sanitizer report, an uncaught exception, a leak or one input taking longer than FUZZ_TIMEOUT
# seconds (5 by default) stops that target with a non-zero status and leaves the input as
# BUILD/crash-<target>-*; an input slower than 1 s is only reported (BUILD/crash-<target>-slow-unit-*).
set -eu
BUILD=${1:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
TIMEOUT=${FUZZ_TIMEOUT:-5}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CORPUS="$BUILD/corpus"

# seed TARGET FILE [NAME]: puts FILE into the target's corpus as NAME unless it is there already.
seed() {
  mkdir -p "$CORPUS/$1"
  cmp -s "$2" "$CORPUS/$1/${3:-$(basename "$2")}" 2>/dev/null || cp "$2" "$CORPUS/$1/${3:-$(basename "$2")}"
}

for folder in content tests/content; do
  (cd "$ROOT/$folder" && find . -name '*.json') | while read -r f; do
    seed content "$ROOT/$folder/$f" "$(echo "$folder/${f#./}" | tr '/' '_')"
    seed check "$ROOT/$folder/$f" "$(echo "$folder/${f#./}" | tr '/' '_')"
  done
done
# The readers that have no JSON content of their own are seeded with what the game ships: its
# language documents, sounds and haptic clips, fonts (cut to the shipped texts, small enough to
# mutate whole), the levels' scripted timelines, every project file, the sound recipes and the
# screen-manager source the tools rewrite.
for f in "$ROOT"/content/Localization/*.xml; do seed translations "$f"; done
for f in "$ROOT"/content/Sounds/*.wav; do seed wav "$f"; done
for f in "$ROOT"/content/Haptics/*.json; do seed haptics "$f"; done
for f in "$ROOT"/tests/levels/*.json; do seed input "$f"; done
for f in "$ROOT"/content/Fonts/*.ttf; do seed font "$f"; done
(cd "$ROOT" && find content tests bench -name Project.json) | while read -r f; do
  seed project "$ROOT/$f" "$(echo "$f" | tr '/' '_')"
done
for f in "$ROOT"/content/Sounds/*.synth; do seed synth "$f"; done
seed screens "$ROOT/game/ui/CanvasManager.h"
# Hand-made seeds of the targets whose input is a format of the target's own.
for dir in "$ROOT"/fuzz/corpus/*/; do
  for f in "$dir"*; do seed "$(basename "$dir")" "$f"; done
done

status=0
for target in content:16384 prefstore:600 datetime:128 translations:8192 wav:131072 haptics:4096 input:8192 font:65536 \
    project:4096 storedvalues:4096 options:1024 synth:8192 screens:16384 check:16384; do
  name=${target%%:*}
  maxlen=${target#*:}
  log="$BUILD/fuzz-$name.log"
  mkdir -p "$CORPUS/$name"
  printf 'fuzz_%s: %s s ... ' "$name" "$SECONDS_EACH"
  if "$BUILD/bin/fuzz_$name" -max_total_time="$SECONDS_EACH" -timeout="$TIMEOUT" -report_slow_units=1 \
      -rss_limit_mb=2048 -max_len="$maxlen" -artifact_prefix="$BUILD/crash-$name-" "$CORPUS/$name" >"$log" 2>&1; then
    slow=$(grep -c '^Slowest unit' "$log" || true)
    grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" |
      awk -v slow="$slow" '{ note = slow > 0 ? ", " slow " slow inputs reported" : ""
        printf "%s runs in %s s, %d/s%s\n", $2, $5, $2 / ($5 > 0 ? $5 : 1), note }'
  else
    echo "FAILED (see $log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
