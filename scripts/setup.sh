#!/usr/bin/env bash
# Installs what Quorvane needs on Debian 12, builds it, and then runs it or its tests.
#   scripts/setup.sh run     install, build and start the application (needs a desktop session)
#   scripts/setup.sh test    install, check that includes follow the layers
#                            (scripts/check-layers.sh), build and run every test, then
#                            run them again in two checking builds: all of them under
#                            AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/,
#                            nodes from the general allocator), and the scan core, model
#                            and platform tests under ThreadSanitizer (build-tsan/); any
#                            finding fails the run
#   scripts/setup.sh build   install and build only
# Safe to run again: packages already present are not installed twice and the build
# folders are reused.
set -euo pipefail

mode=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QV_BUILD_DIR:-$root/build}"

# The sanitizers' runtimes (libasan, libubsan, libtsan) come with GCC's build-essential.
packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev
    libgtest-dev libgmock-dev
    xvfb xauth util-linux fonts-dejavu-core
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=() # a command that builds and test runs go through, if any

configure_and_build() { # folder, then cmake options; targets after --target
    local dir=$1
    shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != --target ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
    # Building runs the test programs to list their tests.
    "${launcher[@]}" cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
}

run_tests() { # folder, then ctest options
    local dir=$1
    shift
    (cd "$dir" && QT_QPA_PLATFORM=offscreen "${launcher[@]}" ctest --output-on-failure \
        --parallel "$(nproc)" --timeout 600 "$@")
}

if [ "$mode" = test ]; then
    # Includes that break the layers fail the run before anything is built.
    echo "== Layers"
    bash "$root/scripts/check-layers.sh"
fi

configure_and_build "$build"

case "$mode" in
    build) ;;
    test)
        run_tests "$build"

        echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
        configure_and_build "$build-asan" -DQV_SANITIZE=address,undefined -DQV_NODES_MALLOC=ON \
            -DQV_BUILD_BENCH=OFF
        run_tests "$build-asan"

        # GCC 12's ThreadSanitizer cannot map its shadow memory when the kernel spreads
        # mappings over more than 28 bits of address; on such a kernel its programs run
        # without address randomisation.
        if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
            launcher=(setarch "$(uname -m)" -R)
        fi
        echo "== ThreadSanitizer: scan core, model and platform tests"
        configure_and_build "$build-tsan" -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF \
            --target test_core test_model test_platform
        run_tests "$build-tsan" -L '^(core|model|platform)$'
        ;;
    run)
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "Built $build/app/quorvane. It opens a window, so run it in a desktop session" >&2
            echo "(or under xvfb-run to try it without one)." >&2
            exit 1
        fi
        exec "$build/app/quorvane"
        ;;
    *)
        echo "usage: $0 run|test|build" >&2
        exit 2
        ;;
esac
