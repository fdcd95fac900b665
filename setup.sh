#!/bin/sh
# Installs what the build needs (as root), then configures and builds Dovra in ./build.
# Without root, a missing package stops the script with the exact apt-get line to run.
#   ./setup.sh            release build in ./build
#   ./setup.sh --sanitize address + undefined-behaviour sanitizer build in ./build-sanitize
#   ./setup.sh --clang    clang 14 build with warnings as errors in ./build-clang
#   ./setup.sh --fuzz     libFuzzer targets and the test suite (clang 14 with warnings as
#                         errors, both sanitizers) in ./build-fuzz
#   ./setup.sh --web      the web player (emscripten) in ./build-web, and what the browser
#                         test needs (Debian's chromium, playwright-core from npm)
set -eu
cd "$(dirname "$0")"

PACKAGES="g++ make cmake pkg-config libpugixml-dev nlohmann-json3-dev libfribidi-dev libsqlite3-dev \
libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev"
# `dovra translate` reads and writes gettext PO files.
PACKAGES="$PACKAGES libgettextpo-dev"
# art/render.sh turns the SVG sources of the pictures into the committed PNGs.
PACKAGES="$PACKAGES librsvg2-bin python3"
# Sound: SDL2_mixer plays it; tools/make-sounds.sh makes the bundled sounds with sox and oggenc.
PACKAGES="$PACKAGES libsdl2-mixer-dev sox vorbis-tools"
# Self-voicing speaks with espeak-ng.
PACKAGES="$PACKAGES libespeak-ng-dev"
# The window, offscreen pictures and text (Debian's SDL2_ttf shapes with HarfBuzz); Xvfb runs
# the window test where there is no display.
PACKAGES="$PACKAGES libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libpng-dev fonts-dejavu-core fonts-noto-core \
fonts-noto-cjk fonts-nanum xvfb xauth"

# The web player: emscripten, the tools that unpack and build the Debian source packages of
# its libraries (tools/web-deps.sh), googletest's sources for the core tests under node,
# chromium and node for the browser test.
if [ "${1:-}" = "--web" ]; then
    PACKAGES="$PACKAGES emscripten chromium dpkg-dev tcl googletest"
    command -v node >/dev/null 2>&1 || PACKAGES="$PACKAGES nodejs"
    command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi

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
elif [ "${1:-}" = "--clang" ]; then
    BUILD=build-clang
    FLAGS="-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS=-Werror -DDOVRA_BUILD_BENCH=OFF"
elif [ "${1:-}" = "--web" ]; then
    # emscripten's JavaScript tools find their acorn there.
    export NODE_PATH=/usr/share/nodejs
    echo "Building the web libraries in build-web-deps/ (Debian source packages; the log: build-web-deps/setup.log) ..."
    mkdir -p build-web-deps
    if ! tools/web-deps.sh build-web-deps >build-web-deps/setup.log 2>&1; then
        tail -n 40 build-web-deps/setup.log >&2
        echo "The web libraries failed to build; the whole log is in build-web-deps/setup.log" >&2
        exit 1
    fi
    echo "Installing playwright-core (npm) for the browser test ..."
    npm install --no-audit --no-fund --silent >/dev/null
    BUILD=build-web
    # The page, and the core's test suites for node (said outright: an older build-web/ had
    # them off in its cache).
    FLAGS="-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
-DCMAKE_BUILD_TYPE=Release -DDOVRA_BUILD_TESTS=ON -DDOVRA_BUILD_BENCH=OFF"
elif [ "${1:-}" = "--fuzz" ]; then
    BUILD=build-fuzz
    # The suite too (said outright: an older build-fuzz/ had it off in its cache), so that
    # CI runs it in this tree instead of building a clang tree of its own.
    FLAGS="-DDOVRA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS=-Werror -DDOVRA_BUILD_TESTS=ON \
-DDOVRA_BUILD_BENCH=OFF"
fi
mkdir -p "$BUILD"
echo "Building Dovra in $BUILD/ (the whole log goes to $BUILD/setup.log) ..."
# The build's own progress lines, shortened to the percentage and the file; the status of
# the build itself decides, not the filter's.
rm -f "$BUILD/setup.status"
{ { cmake -S . -B "$BUILD" $FLAGS && cmake --build "$BUILD" -j "$(nproc)"; } 2>&1; echo $? >"$BUILD/setup.status"; } |
    tee "$BUILD/setup.log" |
    sed -n 's|^\(\[ *[0-9]*%\]\) Building CXX object .*/src/\(.*\)\.o$|\1 \2|p; s|^\(\[ *[0-9]*%\]\) Linking .* \([^ ]*\)$|\1 linking \2|p'
if [ "$(cat "$BUILD/setup.status" 2>/dev/null)" != 0 ]; then
    tail -n 60 "$BUILD/setup.log" >&2
    echo "Build failed; the whole log is in $BUILD/setup.log" >&2
    exit 1
fi
if [ "$BUILD" = build-web ]; then
    echo "The web player is in build-web/: node web/serve.js, then open http://127.0.0.1:8080/"
fi
