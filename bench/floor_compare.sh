#!/usr/bin/env bash
# Times scan_bench against the floor of a scan, a minimal walker that only lists each
# directory with getdents64 and asks statx about every entry, on the same number of
# threads, warm cache, the two runs alternating.
#
#   bench/floor_compare.sh [-r RUNS] [-j THREADS] [-J FLOOR_THREADS] [-b BUILD_DIR] [-f FLOOR] DIR
#
# FLOOR is the walker binary (default $FLOOR, else `floor` on PATH), built with
#   gcc -O2 -pthread -DNO_URING -o floor floor.c
# and run as `FLOOR -x -j THREADS DIR` (statx per entry, as the engine's records do).
# scan_bench (BUILD_DIR/bench/scan_bench, or $SCAN_BENCH) runs with --threads THREADS:
# a pool of THREADS workers and as many subfolder scans per folder. THREADS defaults to
# the number of processors. The floor runs on THREADS threads too, unless -J gives
# another number: -J 1 holds a scan of one huge folder, which the engine reads on every
# thread, against the floor's single thread. Use a Release build.
#
# One untimed run of each warms the caches. The engine's time is the scan call as
# scan_bench reports it (building the tree included, freeing it not); the floor's is
# its whole process. Prints every run, the medians (RUNS defaults to 7), the ratio and
# what the engine's tree cost a node (its peak resident set over the nodes).
set -euo pipefail
. "$(dirname "$0")/bench_common.sh"

runs=7
threads=$(nproc)
floor_threads=
build=
floor=${FLOOR:-}
usage() {
    echo "usage: $0 [-r RUNS] [-j THREADS] [-J FLOOR_THREADS] [-b BUILD_DIR] [-f FLOOR] DIR" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
    -r) runs=$2; shift 2 ;;
    -j) threads=$2; shift 2 ;;
    -J) floor_threads=$2; shift 2 ;;
    -b) build=$2; shift 2 ;;
    -f) floor=$2; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || usage
tree=$(cd "$1" && pwd)

bench=$(find_scan_bench "$build") || exit 1
[ -n "$floor" ] || floor=$(command -v floor || true)
[ -x "$floor" ] || { echo "the floor walker was not found (give -f FLOOR or set FLOOR)" >&2; exit 1; }


[ -n "$floor_threads" ] || floor_threads=$threads
bench_cmd=("$bench" --threads "$threads" "$tree")
floor_cmd=("$floor" -x -j "$floor_threads" "$tree")
echo "tree: $tree"
echo "engine: ${bench_cmd[*]}"
echo "floor: ${floor_cmd[*]}"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# Warm-up, and what each of them walked.
echo "engine warm-up: $("${bench_cmd[@]}" 2>/dev/null | tail -n 1)"
echo "floor warm-up: $("${floor_cmd[@]}")"

engine_times=() floor_times=() engine_rss=()
for i in $(seq 1 "$runs"); do
    last=$("${bench_cmd[@]}" 2>/dev/null | tail -n 1)
    s=$(result_value seconds "$last")
    engine_times+=("$s")
    engine_rss+=("$(result_value peak_rss_kib "$last")")

    f=$(seconds_of "${floor_cmd[@]}")
    floor_times+=("$f")
    printf 'run %d: engine %.3f s | floor %.3f s\n' "$i" "$s" "$f"
done

em=$(printf '%s\n' "${engine_times[@]}" | median)
fm=$(printf '%s\n' "${floor_times[@]}" | median)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm=$(printf '%s\n' "${engine_rss[@]}" | median)
printf 'engine median: %.3f s on %s threads, floor median: %.3f s on %s threads, %d runs each\n' \
    "$em" "$threads" "$fm" "$floor_threads" "$runs"
printf 'ratio engine/floor: %.2fx\n' "$(echo "$em / $fm" | bc -l)"
printf 'engine peak RSS median %.0f KiB over %s nodes: %.1f B/node\n' "$rm" "$(result_value nodes "$last")" \
    "$(echo "$rm * 1024 / $(result_value nodes "$last")" | bc -l)"
