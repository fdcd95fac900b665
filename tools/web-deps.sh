#!/bin/sh
# Builds the C and C++ libraries the web player links (XML, Arabic shaping, the preference
# store, PNG pictures) for WebAssembly, from their Debian source packages at pinned versions, into
# DEST (default build-web-deps/): lib/*.a and include/. Run by `./setup.sh --web`.
#
# The sources come through `apt-get source` with a private sources list and lists folder,
# so the machine's own apt lists are never touched. Once DEST/stamp names these versions
# nothing is fetched or built again; the web build itself downloads nothing.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DEST=${1:-build-web-deps}
mkdir -p "$DEST"
DEST=$(cd "$DEST" && pwd)

PUGIXML=pugixml=1.13-0.2
FRIBIDI=fribidi=1.0.8-2.1
SQLITE=sqlite3=3.40.1-2+deb12u2
ZLIB=zlib=1:1.2.13.dfsg-1
LIBPNG=libpng1.6=1.6.39-2+deb12u5
PINS="$PUGIXML $FRIBIDI $SQLITE $ZLIB $LIBPNG"

if [ -f "$DEST/stamp" ] && [ "$(cat "$DEST/stamp")" = "$PINS" ]; then
    echo "web libraries are built ($DEST)"
    exit 0
fi

export NODE_PATH=/usr/share/nodejs
APT="$DEST/apt"
mkdir -p "$APT/lists/partial" "$APT/archives/partial" "$DEST/src"
cat >"$APT/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
APTOPTS="-o Dir::Etc::sourcelist=$APT/sources.list -o Dir::Etc::sourceparts=- -o Dir::State::Lists=$APT/lists \
-o Dir::Cache=$APT -o APT::Sandbox::User=root"
echo "fetching the sources of $PINS ..."
# shellcheck disable=SC2086
apt-get $APTOPTS update -qq
cd "$DEST/src"
# shellcheck disable=SC2086
apt-get $APTOPTS source --download-only -qq $PINS
for dsc in *.dsc; do
    dir=$(basename "$dsc" .dsc | sed 's/_\([^-]*\).*$/-\1/')
    [ -d "$dir" ] || dpkg-source -x --no-check "$dsc" "$dir" >/dev/null
done

CFLAGS="-O2"
mkdir -p "$DEST/lib" "$DEST/include" "$DEST/obj"
compile() {  # compile OUT.a SOURCES... (flags in $EXTRA)
    out=$1
    shift
    objs=""
    for src in "$@"; do
        obj="$DEST/obj/$(basename "$out" .a)-$(basename "$src").o"
        # shellcheck disable=SC2086
        case "$src" in
            *.cpp) em++ -std=c++20 $CFLAGS $EXTRA -c "$src" -o "$obj" ;;
            *) emcc $CFLAGS $EXTRA -c "$src" -o "$obj" ;;
        esac
        objs="$objs $obj"
    done
    rm -f "$DEST/lib/$out"
    # shellcheck disable=SC2086
    emar rcs "$DEST/lib/$out" $objs
}

echo "building pugixml ..."
PUGI=$DEST/src/pugixml-1.13
EXTRA="-fwasm-exceptions" compile libpugixml.a "$PUGI/src/pugixml.cpp"
cp "$PUGI/src/pugixml.hpp" "$PUGI/src/pugiconfig.hpp" "$DEST/include/"

echo "building FriBidi ..."
FRI=$DEST/src/fribidi-1.0.8
mkdir -p "$DEST/include/fribidi"
# The configure step's two headers, written out for emscripten once (tools/web/fribidi/).
cp "$ROOT/tools/web/fribidi/config.h" "$ROOT/tools/web/fribidi/fribidi-config.h" "$FRI/lib/"
EXTRA="-DHAVE_CONFIG_H -I$FRI/lib -I$FRI/gen.tab -DFRIBIDI_LIB_STATIC" compile libfribidi.a "$FRI"/lib/*.c
cp "$FRI"/lib/fribidi*.h "$DEST/include/fribidi/"

echo "building SQLite ..."
SQL=$DEST/src/sqlite3-3.40.1
if [ ! -f "$SQL/sqlite3.c" ]; then
    # The source package has no amalgamation: the host's tools make one.
    (cd "$SQL" && mkdir -p amalg && cd amalg && ../configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null &&
        cp sqlite3.c sqlite3.h ..)
fi
EXTRA="-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0" compile libsqlite3.a "$SQL/sqlite3.c"
cp "$SQL/sqlite3.h" "$DEST/include/"

echo "building zlib and libpng ..."
ZSRC=$DEST/src/zlib-1.2.13.dfsg
EXTRA="" compile libz.a "$ZSRC"/adler32.c "$ZSRC"/compress.c "$ZSRC"/crc32.c "$ZSRC"/deflate.c \
    "$ZSRC"/infback.c "$ZSRC"/inffast.c "$ZSRC"/inflate.c "$ZSRC"/inftrees.c "$ZSRC"/trees.c \
    "$ZSRC"/uncompr.c "$ZSRC"/zutil.c
cp "$ZSRC/zlib.h" "$ZSRC/zconf.h" "$DEST/include/"
PNG=$DEST/src/libpng1.6-1.6.39
# The configure step's options header, as the package ships it ready made.
cp "$PNG/scripts/pnglibconf.h.prebuilt" "$PNG/pnglibconf.h"
EXTRA="-I$ZSRC" compile libpng.a "$PNG"/png.c "$PNG"/pngerror.c "$PNG"/pngget.c "$PNG"/pngmem.c \
    "$PNG"/pngpread.c "$PNG"/pngread.c "$PNG"/pngrio.c "$PNG"/pngrtran.c "$PNG"/pngrutil.c \
    "$PNG"/pngset.c "$PNG"/pngtrans.c "$PNG"/pngwio.c "$PNG"/pngwrite.c "$PNG"/pngwtran.c "$PNG"/pngwutil.c
cp "$PNG/png.h" "$PNG/pngconf.h" "$PNG/pnglibconf.h" "$DEST/include/"

# Header-only libraries come from the host's Debian -dev packages, alone in a folder of
# their own (the host's /usr/include must not reach the web compiler).
rm -f "$DEST/include/nlohmann"
ln -s /usr/include/nlohmann "$DEST/include/nlohmann"

echo "$PINS" >"$DEST/stamp"
echo "web libraries built in $DEST"
