#!/bin/sh
# Installs what the build needs (as root), then configures and builds Dovra in ./build.
# Without root, a missing package stops the script with the exact apt-get line to run.
#   ./setup.sh            release build in ./build
#   ./setup.sh --sanitize address + undefined-behaviour sanitizer build in ./build-sanitize
#   ./setup.sh --fuzz     libFuzzer targets (clang 14, both sanitizers) in ./build-fuzz
set -eu
cd "$(dirname "$0")"

PACKAGES="g++ make cmake pkg-config libpugixml-dev nlohmann-json3-dev libfribidi-dev libsqlite3-dev \
libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev"
# art/render.sh turns the SVG sources of the pictures into the committed PNGs.
PACKAGES="$PACKAGES librsvg2-bin python3"
# Sound: SDL2_mixer plays it; tools/make-sounds.sh makes the bundled sounds with sox and oggenc.
PACKAGES="$PACKAGES libsdl2-mixer-dev sox vorbis-tools"
# The window, offscreen pictures and text; Xvfb runs the window test where there is no display.
PACKAGES="$PACKAGES libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-noto-core \
fonts-noto-cjk fonts-nanum xvfb xauth"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" = 0 ]; then
        echo "Installing:$missing"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    else
        echo "Dovra needs these Debian packages. Install them with:" >&2
        echo "  sudo apt-get install$missing" >&2
        exit 1
    fi
fi

BUILD=build
FLAGS=""
if [ "${1:-}" = "--sanitize" ]; then
    BUILD=build-sanitize
    FLAGS="-DDOVRA_SANITIZE=ON -DDOVRA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"
elif [ "${1:-}" = "--fuzz" ]; then
    BUILD=build-fuzz
    FLAGS="-DDOVRA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DDOVRA_BUILD_TESTS=OFF -DDOVRA_BUILD_BENCH=OFF"
fi
mkdir -p "$BUILD"
echo "Building Dovra in $BUILD/ ..."
if ! { cmake -S . -B "$BUILD" $FLAGS && cmake --build "$BUILD" -j "$(nproc)"; } >"$BUILD/setup.log" 2>&1; then
    tail -n 60 "$BUILD/setup.log" >&2
    echo "Build failed; the whole log is in $BUILD/setup.log" >&2
    exit 1
fi
