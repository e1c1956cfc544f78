#!/usr/bin/env bash
# Runs every fuzz target of a build for a while on its seed corpus
# (fuzz/corpus/<target>/), several targets at once; fails when one of them
# finds a fault (its log tail is shown, the input is kept under artifacts/).
#   fuzz/run.sh BUILD_DIR SECONDS JOBS
set -uo pipefail
build=$1
seconds=$2
jobs=$3
seeds=$(cd "$(dirname "$0")" && pwd)/corpus

# See the Makefile's sanitizer options: clang 14's leak check can crash on
# dynamic TLS (the layout target runs Mesa).
export ASAN_OPTIONS=${ASAN_OPTIONS:-intercept_tls_get_addr=0}

mkdir -p "$build/artifacts" "$build/logs"
names=()
for f in "$build"/fuzzers/*; do
  [[ -x $f ]] || continue
  name=$(basename "$f")
  names+=("$name")
  while (($(jobs -rp | wc -l) >= jobs)); do
    wait -n
  done
  echo "fuzz: $name for ${seconds}s"
  (
    mkdir -p "$build/corpus/$name"
    dirs=("$build/corpus/$name")
    [[ -d $seeds/$name ]] && dirs+=("$seeds/$name")
    "$f" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 \
      -artifact_prefix="$build/artifacts/$name-" "${dirs[@]}" > "$build/logs/$name.log" 2>&1
    echo $? > "$build/logs/$name.status"
  ) &
done
wait

failed=0
for name in "${names[@]}"; do
  status=$(cat "$build/logs/$name.status" 2>/dev/null || echo 1)
  if [[ $status != 0 ]]; then
    echo "fuzz: $name failed (exit $status):"
    tail -50 "$build/logs/$name.log"
    failed=1
  fi
done
exit $failed
