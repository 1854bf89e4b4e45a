#!/usr/bin/env bash
# Builds the fuzz targets of the native core into build/fuzz/ and gives each a short run:
# first over its committed corpus (every known input, crashes found earlier included),
# then a few seconds of fresh fuzzing. Any crash, sanitizer report or broken property
# fails the run; a reproducer is left in build/fuzz/crashes/.
#
#   tests/fuzz/smoke.sh                 all targets, FUZZ_SECONDS (default 15, at most 30) each
#   tests/fuzz/smoke.sh json_parse      one target
#   FUZZ_SECONDS=5 tests/fuzz/smoke.sh  shorter
#
# A long run of one target, growing its corpus in a scratch folder:
#   build/fuzz/<target> -max_total_time=600 build/fuzz/work/<target> tests/fuzz/corpus/<target>
# and folding what it found back into the committed corpus, kept small (the hand-written
# seed-* files stay; merge into a fresh folder holding only them):
#   build/fuzz/<target> -merge=1 <fresh folder> build/fuzz/work/<target> tests/fuzz/corpus/<target>
# Where that keeps more than a few hundred files, add -use_counters=0 so that only new
# coverage edges, not new hit counts, earn an input its place.
set -uo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-15}
if [ "$seconds" -gt 30 ]; then seconds=30; fi
out=build/fuzz

if ! make -s -f tests/fuzz/Makefile -j "$(nproc 2>/dev/null || echo 2)" OUT="$PWD/$out"; then
  echo "fuzz targets failed to build"
  echo "0 passed, 1 failed"
  exit 1
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  read -r -a targets <<<"$(make -s -f tests/fuzz/Makefile list)"
fi

passed=0
failed=0
failures=()
mkdir -p "$out/crashes"
for target in "${targets[@]}"; do
  corpus=tests/fuzz/corpus/$target
  # New inputs go to a scratch folder, so the committed corpus only changes by hand.
  work=$out/work/$target
  rm -rf "$work"
  mkdir -p "$work"
  log=$out/$target.smoke.log
  # Replaying the corpus alone first makes a known crash fail at once and by name.
  if "$out/$target" -runs=0 -timeout=10 -artifact_prefix="$out/crashes/$target-" "$corpus" >"$log" 2>&1 &&
     "$out/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/crashes/$target-" "$work" "$corpus" >>"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "ok      $target (${runs:-?} runs)"
    passed=$((passed + 1))
  else
    echo "FAILED  $target (see $log)"
    grep -E 'property broken|ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error|Test unit written' "$log" | head -5 | sed 's/^/        /'
    failed=$((failed + 1))
    failures+=("$target")
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
