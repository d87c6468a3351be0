#!/usr/bin/env bash
# The streamed-answer reader against its yardstick (eventsource-parser with JSON.parse on Node) on
# one generated 50 MB answer stream, at 64 KiB and 1 KiB reads. Runs the two programs in turn,
# RUNS times each, and prints every run's MB/s, the medians and the median of the pairwise ratios.
#   bench/stream_vs_yardstick.sh [RUNS]   (after scripts/build bench_stream_reader)
# TOVAN_ORACLES names the yardsticks' folder (default: shared/oracles beside the main checkout).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# The folder beside the main checkout (a worktree's parent may be elsewhere).
main="$(dirname "$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)")"
oracles="${TOVAN_ORACLES:-$(dirname "$main")/shared/oracles}"
runs="${1:-7}"
bench="${TOVAN_BUILD_DIR:-$repo/build}/bench/bench_stream_reader"
work="${XDG_CACHE_HOME:-$HOME/.cache}/tovan-bench/answer-stream"
[ -x "$bench" ] || { echo "build bench_stream_reader first" >&2; exit 2; }
mkdir -p "$work"
if [ ! -d "$work/node_modules" ]; then
  cp "$oracles/answer-stream/"* "$work/" && chmod u+w "$work/"*
  (cd "$work" && npm ci --silent >/dev/null)
fi
[ -f "$work/stream50.sse" ] || python3 "$work/make-stream.py" 50 "$work/stream50.sse" >/dev/null
rate() { python3 -c 'import json,sys; print(json.loads(sys.stdin.read().strip().splitlines()[-1])["mb_per_s"])'; }
for chunk in 65536 1024; do
  yard=(); ours=()
  for ((i = 0; i < runs; i++)); do
    yard+=("$(cd "$work" && node parse.mjs stream50.sse "$chunk" | rate)")
    ours+=("$("$bench" "$work/stream50.sse" "$chunk" | rate)")
  done
  python3 - "$chunk" "${yard[*]}" "${ours[*]}" <<'PY'
import statistics, sys
chunk, yard, ours = sys.argv[1], [float(x) for x in sys.argv[2].split()], [float(x) for x in sys.argv[3].split()]
ratios = [o / y for o, y in zip(ours, yard)]
print(f"{int(chunk)} B reads: yardstick {statistics.median(yard):.1f} MB/s, Tovan {statistics.median(ours):.1f} MB/s, "
      f"ratio {statistics.median(ratios):.2f}x (pairwise {min(ratios):.2f} to {max(ratios):.2f}, {len(ratios)} pairs)")
PY
done
