#!/usr/bin/env bash
# The streamed-answer reader against its yardstick (eventsource-parser with JSON.parse on Node) on
# one generated 50 MB answer stream, at 64 KiB and 1 KiB reads. Runs the two programs in turn,
# RUNS times each with PASSES passes per process, and prints the medians of the warm passes (the
# median of each process's passes after the first) and of the cold first passes, with the medians
# of the pairwise ratios.
#   bench/stream_vs_yardstick.sh [RUNS [PASSES]]   (after scripts/build bench_stream_reader)
# TOVAN_ORACLES names the yardsticks' folder (default: shared/oracles beside the main checkout).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# The folder beside the main checkout (a worktree's parent may be elsewhere).
main="$(dirname "$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)")"
oracles="${TOVAN_ORACLES:-$(dirname "$main")/shared/oracles}"
runs="${1:-7}"
passes="${2:-5}"
bench="${TOVAN_BUILD_DIR:-$repo/build}/bench/bench_stream_reader"
work="${XDG_CACHE_HOME:-$HOME/.cache}/tovan-bench/answer-stream"
[ -x "$bench" ] || { echo "build bench_stream_reader first" >&2; exit 2; }
mkdir -p "$work"
if [ ! -d "$work/node_modules" ]; then
  cp "$oracles/answer-stream/"* "$work/" && chmod u+w "$work/"*
  (cd "$work" && npm ci --silent >/dev/null)
fi
[ -f "$work/stream50.sse" ] || python3 "$work/make-stream.py" 50 "$work/stream50.sse" >/dev/null
# "warm,cold" MB/s of one process.
rate() { python3 -c 'import json,sys; j=json.loads(sys.stdin.read().strip().splitlines()[-1]); print("%s,%s" % (j["mb_per_s"], j["first_mb_per_s"]))'; }
for chunk in 65536 1024; do
  yard=(); ours=()
  for ((i = 0; i < runs; i++)); do
    yard+=("$(cd "$work" && node parse.mjs stream50.sse "$chunk" "$passes" | rate)")
    ours+=("$("$bench" "$work/stream50.sse" "$chunk" "$passes" | rate)")
  done
  python3 - "$chunk" "$passes" "${yard[*]}" "${ours[*]}" <<'PY'
import statistics, sys
chunk, passes = int(sys.argv[1]), int(sys.argv[2])
yard = [tuple(map(float, x.split(","))) for x in sys.argv[3].split()]
ours = [tuple(map(float, x.split(","))) for x in sys.argv[4].split()]
for name, k in (("warm", 0), ("cold", 1)):
    if name == "warm" and passes < 2:
        continue
    y, o = [r[k] for r in yard], [r[k] for r in ours]
    ratios = [a / b for a, b in zip(o, y)]
    print(f"{chunk} B reads, {name}: yardstick {statistics.median(y):.1f} MB/s, Tovan {statistics.median(o):.1f} MB/s, "
          f"ratio {statistics.median(ratios):.2f}x (pairwise {min(ratios):.2f} to {max(ratios):.2f}, {len(ratios)} pairs)")
PY
done
