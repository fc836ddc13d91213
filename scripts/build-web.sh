#!/usr/bin/env bash
# Builds the game for the browser into build/web/: index.html, mrvosk.js and mrvosk.wasm, and the
# manifest, icons and service worker that make it an app to install and play offline; all a
# static web server needs. Uses Debian's emscripten (scripts/install-deps.sh installs it) and no
# SDL port: the page talks to the browser through host/web/.
#
#   scripts/build-web.sh [OUT_DIR]     (default build/web; the objects go to OUT_DIR-obj)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/web}
mkdir -p "$out"
out=$(cd "$out" && pwd)
obj=$out-obj
# Debian's emscripten looks for acorn with Node's default paths.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$obj/callgraph"

version=$(sed -n 's/^project(mrvosk VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The host rooms the page uses: no window (host/sdl), no picture scaling (the canvas scales), and
# its own PNG writer (web_png.cpp) in place of libpng's.
host_sources=()
for f in host/core/*.cpp host/input/*.cpp host/sound/*.cpp host/session/*.cpp \
         host/output/trace_format.cpp host/output/wav_writer.cpp; do
    [ "$f" = host/session/no_window.cpp ] || host_sources+=("$f")
done
game_sources=(platform/*.cpp shell/*.cpp video/*.cpp world/*.cpp devices/*.cpp screens/*.cpp data/*.cpp)
web_sources=(host/web/web_main.cpp host/web/web_front_end.cpp host/web/web_time.cpp
             host/web/web_png.cpp)
tile_sources=$(ls data/tiles/*.txt | LC_ALL=C sort | tr '\n' ' ')

# -O2, not -Os: -Os makes the video-memory path several times slower for a few percent of size.
# The platform ends a run by throwing, so exceptions are on.
# Bulk memory: memcpy and memset become wasm's own memory.copy and memory.fill instead of calls out
# to JavaScript for every large copy (the video-memory string moves are one each).
cflags="-std=c++20 -O2 -fexceptions -mbulk-memory -Wall -Wextra -I$root -I$obj/generated -DVOSK_VERSION=\\\"$version\\\""
# Asyncify only the functions on the way from main to the waits (see host/web/asyncify_list.py).
link_common="-O2 -fexceptions -mbulk-memory -sMODULARIZE=1 -sEXPORT_NAME=createMrvosk -sENVIRONMENT=web
 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=2MB
 -sEXPORTED_RUNTIME_METHODS=[FS,callMain,ccall] -sEXPORTED_FUNCTIONS=[_main,_malloc,_free]
 --js-library $root/host/web/page_library.js"
asyncify="-sASYNCIFY=1 -sASYNCIFY_IMPORTS=[page_wait] -sASYNCIFY_STACK_SIZE=65536"

link_common=$(echo $link_common)  # one line for ninja
objects=()
{
    echo "builddir = $obj"
    echo "rule cxx"
    echo "  command = em++ $cflags -MD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = em++ \$in"
    echo "rule native"
    echo "  command = c++ -std=c++20 -O1 -I$root -I$obj/generated \$in -o \$out \$libs"
    echo "  description = c++ \$out"
    echo "rule tilesheet"
    echo "  command = \$in \$out $tile_sources"
    echo "rule favicon"
    echo "  command = \$in \$out \$size"
    # The same link without Asyncify, names kept: the program as Asyncify will see it.
    echo "rule callgraph"
    echo "  command = em++ $link_common --profiling-funcs \$in -o $obj/callgraph/mrvosk.js && wasm-dis $obj/callgraph/mrvosk.wasm -o $obj/callgraph/mrvosk.wat && python3 $root/host/web/asyncify_list.py $obj/callgraph/mrvosk.wat \$out"
    echo "  description = finding the functions on the way to the waits"
    echo "rule link"
    # A name on the list that the program lacks means the list and the program went apart: stop.
    echo "  command = em++ $link_common $asyncify -sASYNCIFY_ONLY=@$obj/asyncify-only.json \$objs -o $out/mrvosk.js > $obj/link.log 2>&1; s=\$\$?; cat $obj/link.log; if [ \$\$s -ne 0 ] || grep -q 'warning: Asyncify' $obj/link.log; then echo 'build-web.sh: the Asyncify list does not match the program'; rm -f $out/mrvosk.js; exit 1; fi"
    echo "  description = linking mrvosk.wasm"
    echo "rule page"
    echo "  command = python3 $root/host/web/assemble_page.py $root/host/web $obj/favicon.png \$out"
    echo "  description = index.html"

    echo "build $obj/vosk-tilesheet: native $root/tools/tilesheet/main.cpp $root/tools/tilesheet/tile_source.cpp"
    echo "build $obj/generated/data/tile_sheet.cpp: tilesheet $obj/vosk-tilesheet | $tile_sources"
    # The page's icon is the desktop icon (tools/icon/), at 32 x 32.
    echo "build $obj/vosk-icon: native $root/tools/icon/render_icon.cpp $root/data/palette.cpp $obj/generated/data/tile_sheet.cpp $root/host/output/png_io.cpp"
    echo "  libs = $(pkg-config --libs libpng)"
    echo "build $obj/favicon.png: favicon $obj/vosk-icon"
    echo "  size = 32"
    for f in "${game_sources[@]}" "${host_sources[@]}" "${web_sources[@]}"; do
        echo "build $obj/$f.o: cxx $root/$f"
        objects+=("$obj/$f.o")
    done
    echo "build $obj/tile_sheet.o: cxx $obj/generated/data/tile_sheet.cpp"
    objects+=("$obj/tile_sheet.o")
    echo "build $obj/asyncify-only.json: callgraph ${objects[*]} | $root/host/web/asyncify_list.py $root/host/web/page_library.js"
    echo "build $out/mrvosk.js | $out/mrvosk.wasm: link $obj/asyncify-only.json | ${objects[*]} $root/host/web/page_library.js"
    echo "  objs = ${objects[*]}"
    echo "build $out/index.html: page | $root/host/web/index.html $root/host/web/page.js $root/host/web/page.css $root/host/web/assemble_page.py $root/host/web/app_version.py $obj/favicon.png $out/mrvosk.js $out/mrvosk.wasm"
    # The installable app around the page: manifest, icons and service worker (assemble_app.py).
    echo "rule app"
    echo "  command = python3 $root/host/web/assemble_app.py $root/host/web $obj/icon-192.png $obj/icon-512.png $out"
    echo "  description = manifest, icons and service worker"
    for size in 192 512; do
        echo "build $obj/icon-$size.png: favicon $obj/vosk-icon"
        echo "  size = $size"
    done
    echo "build $out/sw.js | $out/manifest.webmanifest $out/icon-192.png $out/icon-512.png: app | $root/host/web/assemble_app.py $root/host/web/app_version.py $root/host/web/service_worker.js $root/host/web/manifest.webmanifest $obj/icon-192.png $obj/icon-512.png $out/index.html $out/mrvosk.js $out/mrvosk.wasm"
} > "$obj/build.ninja.new"
cmp -s "$obj/build.ninja.new" "$obj/build.ninja" || mv "$obj/build.ninja.new" "$obj/build.ninja"
rm -f "$obj/build.ninja.new"
ninja -f "$obj/build.ninja" -j "${WEB_JOBS:-8}"
ls -l "$out"
