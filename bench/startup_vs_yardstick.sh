#!/usr/bin/env bash
# Cold start against its two yardsticks, the minimal 980 x 680 Qt Widgets window (minqt) and the
# same window drawing one line of Inter (minqt-label): the three are started round-robin under one
# Xvfb, RUNS times each, by mapwatch (a fresh HOME and runtime folder each time), which reports the
# milliseconds from exec to the first map of the window and to its first drawing, and the RSS 1.5 s
# after start. Prints the medians and the medians of the pairwise ratios against each yardstick.
#   bench/startup_vs_yardstick.sh [RUNS]   (after scripts/build tovan; TOVAN_APP names another binary)
# TOVAN_ORACLES names the yardsticks' folder (default: shared/oracles beside the main checkout).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# The folder beside the main checkout (a worktree's parent may be elsewhere).
main="$(dirname "$(git -C "$repo" rev-parse --path-format=absolute --git-common-dir)")"
oracles="${TOVAN_ORACLES:-$(dirname "$main")/shared/oracles}"
runs="${1:-11}"
app="${TOVAN_APP:-${TOVAN_BUILD_DIR:-$repo/build}/tovan}"
work="${XDG_CACHE_HOME:-$HOME/.cache}/tovan-bench/startup"
[ -x "$app" ] || { echo "build tovan first" >&2; exit 2; }
mkdir -p "$work"
if [ ! -x "$work/build/minqt" ] || [ ! -x "$work/build/minqt-label" ]; then
  cmake -S "$oracles/startup" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$work/build" >/dev/null
fi
if [ ! -x "$work/mapwatch" ]; then
  damage=-lXdamage
  [ -e /usr/lib/x86_64-linux-gnu/libXdamage.so ] || damage=/usr/lib/x86_64-linux-gnu/libXdamage.so.1
  cc -O2 "$oracles/startup/mapwatch.c" -o "$work/mapwatch" -lX11 "$damage"
fi
cat >"$work/pairs.sh" <<SH
#!/usr/bin/env bash
for ((i = 0; i < $runs + 1; i++)); do # the first pair warms the caches and is dropped
  echo "minqt \$("$work/mapwatch" -s 1500 -- "$work/build/minqt" 2>/dev/null)"
  echo "minqt-label \$("$work/mapwatch" -s 1500 -- "$work/build/minqt-label" 2>/dev/null)"
  echo "ours \$("$work/mapwatch" -s 1500 -- "$app" 2>/dev/null)"
done
SH
chmod +x "$work/pairs.sh"
xvfb-run -a -s "-screen 0 1920x1080x24" "$work/pairs.sh" >"$work/runs.txt"
python3 - "$work/runs.txt" <<'PY'
import json, statistics, sys
rows = {"minqt": [], "minqt-label": [], "ours": []}
for line in open(sys.argv[1]):
    who, _, data = line.partition(" ")
    rows[who].append(json.loads(data))
rows = {who: rs[1:] for who, rs in rows.items()}
ours = rows["ours"]
def med(rs, k): return statistics.median(r[k] for r in rs)
for key, label, scale, unit in (("map_ms", "window mapped", 1, "ms"), ("damage_ms", "first drawing", 1, "ms"),
                                ("rss_kb", "RSS after 1.5 s", 1024, "MB")):
    parts = [f"Tovan {med(ours, key) / scale:.1f} {unit}"]
    for yard in ("minqt", "minqt-label"):
        ratios = [o[key] / y[key] for o, y in zip(ours, rows[yard])]
        parts.append(f"{yard} {med(rows[yard], key) / scale:.1f} {unit} ({statistics.median(ratios):.2f}x)")
    print(f"{label}: " + ", ".join(parts))
print(f"{len(ours)} rounds; load average {open('/proc/loadavg').read().split()[0]}")
PY
