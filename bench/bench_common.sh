# Helpers shared by the comparison scripts in this folder; sourced, not run.

# Prints the scan_bench to time: BUILD_DIR/bench/scan_bench when a build folder is given,
# else $SCAN_BENCH, else the one on PATH. Fails with a message when there is none.
find_scan_bench() {
    local build=$1 bench
    if [ -n "$build" ]; then
        bench=$build/bench/scan_bench
    elif [ -n "${SCAN_BENCH:-}" ]; then
        bench=$SCAN_BENCH
    else
        bench=$(command -v scan_bench || true)
    fi
    [ -x "$bench" ] || { echo "scan_bench not found (give -b BUILD_DIR or set SCAN_BENCH)" >&2; return 1; }
    echo "$bench"
}

# The median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{ v[NR] = $1 }
        END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Seconds since the epoch, with nanoseconds.
now() { date +%s.%N; }

# The number after KEY= in a result line such as scan_bench's last one.
result_value() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }

# Runs a command with its output thrown away and prints how many seconds it took; fails
# as the command does.
seconds_of() {
    local t0 t1
    t0=$(now)
    "$@" >/dev/null || return
    t1=$(now)
    echo "$t1 - $t0" | bc -l
}
