#!/usr/bin/env bash
# Cold start of Tovan against the label-window yardstick, in pairs:
#   bench/bench_startup.sh [rounds] [tovan binary]
# Builds the yardstick (a Qt window with one line of Inter text) and the map watcher from the
# oracles beside the repository, then starts the two in turn under Xvfb, each with a fresh home and
# runtime folder, and prints the medians of window mapped, first drawing and memory 1.5 s after
# start, with the median of the pairwise ratios (goals: 1.1, 1.15 and 1.2).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a "$0" "$@"; fi
rounds="${1:-15}"
tovan="$(realpath "${2:-build/tovan}")"
oracle="${TOVAN_STARTUP_ORACLE:-../shared/oracles/startup}"
[ -d "$oracle" ] || { echo "bench_startup: no yardstick at $oracle" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$oracle"/. "$work/"
cc -O2 "$work/mapwatch.c" -o "$work/mapwatch" -lX11 -lXdamage
cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$work/build" minqt-label >/dev/null

run() { "$work/mapwatch" -s 1500 -- "$1" 2>/dev/null | grep '^{' || echo '{}'; }
for _ in 1 2; do run "$tovan" >/dev/null; run "$work/build/minqt-label" >/dev/null; done
: >"$work/a.json"
: >"$work/b.json"
for _ in $(seq "$rounds"); do
  run "$tovan" >>"$work/a.json"
  run "$work/build/minqt-label" >>"$work/b.json"
done
python3 - "$work/a.json" "$work/b.json" <<'EOF'
import json, statistics, sys
a = [json.loads(l) for l in open(sys.argv[1])]
b = [json.loads(l) for l in open(sys.argv[2])]
pairs = [(x, y) for x, y in zip(a, b) if x and y]
print(f"{len(pairs)} pairs (Tovan, label window)")
for key, name, goal in (("map_ms", "window mapped, ms", 1.1), ("damage_ms", "first drawing, ms", 1.15),
                        ("rss_kb", "memory 1.5 s after start, KB", 1.2)):
    ratio = statistics.median(x[key] / y[key] for x, y in pairs)
    print(f"{name:32} Tovan {statistics.median(x[key] for x, _ in pairs):9.1f}   "
          f"label {statistics.median(y[key] for _, y in pairs):9.1f}   ratio {ratio:.3f} (goal {goal})")
EOF
