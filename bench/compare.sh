#!/usr/bin/env bash
# Times scan_bench against gdu on one tree, warm cache, the two runs alternating.
#
#   bench/compare.sh [-r RUNS] [-e bulk|enum] [-b BUILD_DIR] [--ncdu] [--cold] DIR
#
# With --cold every timed run starts from a cold cache: the page, dentry and inode
# caches are dropped before it (sync; echo 3 > /proc/sys/vm/drop_caches, as root). That
# slows down everything else on the machine for a moment; keep RUNS small.
# scan_bench is taken from BUILD_DIR/bench/scan_bench, or $SCAN_BENCH, or PATH.
# Before timing, one untimed run of each warms the caches and gdu's JSON export is
# counted to show that gdu walked every item (its count includes the root). Prints
# every run, the medians, the ratio and
# scan_bench's peak RSS.
set -euo pipefail
. "$(dirname "$0")/bench_common.sh"

runs=5
engine=bulk
build=
with_ncdu=0
cold=0
usage() {
    echo "usage: $0 [-r RUNS] [-e bulk|enum] [-b BUILD_DIR] [--ncdu] [--cold] DIR" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    -r) runs=$2; shift 2 ;;
    -e) engine=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    --ncdu) with_ncdu=1; shift ;;
    --cold) cold=1; shift ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || usage
tree=$(cd "$1" && pwd)

bench=$(find_scan_bench "$build") || exit 1
command -v gdu >/dev/null || { echo "gdu is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }

# gdu: non-interactive, no progress, no config file (so no ignore list or limits from
# one), nothing ignored (the default ignores /proc,/dev,/sys,/run, which never hold
# a benchmark tree but are cleared anyway), symlinks not followed (the default).
gdu_cmd=(gdu --config-file /dev/null -n -p -i '' "$tree")


echo "tree: $tree"
echo "scan_bench: $bench --engine $engine"
echo "gdu: ${gdu_cmd[*]} ($(gdu --version | awk '/Version/ { print $2 }'))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# Warm-up, and proof that both walk the whole tree.
last=$("$bench" --engine "$engine" "$tree" 2>/dev/null | tail -n 1)
echo "scan_bench warm-up: $last"
"${gdu_cmd[@]}" >/dev/null
# Every item of the export is one record opening with {"name": (quotes inside names are
# escaped, so a name cannot fake one).
gdu_items=$(gdu --config-file /dev/null -n -p -i '' -o - "$tree" | grep -o '{"name":' | wc -l)
echo "gdu items walked (JSON export): $gdu_items"

if [ "$cold" = 1 ]; then
    [ -w /proc/sys/vm/drop_caches ] || { echo "--cold needs root (/proc/sys/vm/drop_caches)" >&2; exit 1; }
    echo "cold cache: caches dropped before every timed run"
fi
drop_caches() {
    if [ "$cold" = 1 ]; then
        sync
        echo 3 >/proc/sys/vm/drop_caches
    fi
}

bench_times=() bench_rss=() gdu_times=() gdu_rss=() ncdu_times=()
for i in $(seq 1 "$runs"); do
    drop_caches
    last=$("$bench" --engine "$engine" "$tree" 2>/dev/null | tail -n 1)
    s=$(result_value seconds "$last")
    k=$(result_value peak_rss_kib "$last")
    bench_times+=("$s") bench_rss+=("$k")

    drop_caches
    t0=$(now)
    g=$(/usr/bin/time -f '%M' "${gdu_cmd[@]}" 2>&1 >/dev/null | tail -n 1)
    t1=$(now)
    gt=$(echo "$t1 - $t0" | bc -l)
    gdu_times+=("$gt") gdu_rss+=("$g")

    line=$(printf 'run %d: scan_bench %.3f s %d KiB | gdu %.3f s %d KiB' "$i" "$s" "$k" "$gt" "$g")
    if [ "$with_ncdu" = 1 ]; then
        drop_caches
        nt=$(seconds_of ncdu -0 -o /dev/null "$tree" 2>/dev/null)
        ncdu_times+=("$nt")
        line+=$(printf ' | ncdu %.3f s' "$nt")
    fi
    echo "$line"
done

bm=$(printf '%s\n' "${bench_times[@]}" | median)
bmin=$(printf '%s\n' "${bench_times[@]}" | sort -g | head -n 1)
gmin=$(printf '%s\n' "${gdu_times[@]}" | sort -g | head -n 1)
br=$(printf '%s\n' "${bench_rss[@]}" | median)
bmax=$(printf '%s\n' "${bench_rss[@]}" | sort -n | tail -n 1)
gm=$(printf '%s\n' "${gdu_times[@]}" | median)
gr=$(printf '%s\n' "${gdu_rss[@]}" | median)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "nodes: $(result_value nodes "$last")"
printf 'scan_bench (%s) median: %.3f s (best %.3f s), peak RSS median %.0f KiB (%.1f MiB), max %d KiB\n' \
    "$engine" "$bm" "$bmin" "$br" "$(echo "$br / 1024" | bc -l)" "$bmax"
printf 'gdu median: %.3f s (best %.3f s), peak RSS median %.0f KiB (%.1f MiB)\n' \
    "$gm" "$gmin" "$gr" "$(echo "$gr / 1024" | bc -l)"
if [ "$with_ncdu" = 1 ]; then
    printf 'ncdu median: %.3f s\n' "$(printf '%s\n' "${ncdu_times[@]}" | median)"
fi
pair_ratios=()
for i in "${!bench_times[@]}"; do
    pair_ratios+=("$(echo "${bench_times[$i]} / ${gdu_times[$i]}" | bc -l)")
done
printf 'ratio scan_bench/gdu: %.2fx (medians), %.2fx (median of the runs side by side)\n' \
    "$(echo "$bm / $gm" | bc -l)" "$(printf '%s\n' "${pair_ratios[@]}" | median)"
printf 'ratio gdu/scan_bench: %.2fx (medians), %.2fx (best runs)\n' "$(echo "$gm / $bm" | bc -l)" \
    "$(echo "$gmin / $bmin" | bc -l)"
