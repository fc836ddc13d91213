# The page's compiler and linker flags, for every library it links (the top CMakeLists.txt
# includes this when emscripten's toolchain builds).
# -O2, not -Os: -Os makes the video-memory path several times slower for a few percent of size.
# The platform ends a run by throwing, so exceptions are on.
# Bulk memory: memcpy and memset become wasm's own memory.copy and memory.fill instead of calls out
# to JavaScript for every large copy (the video-memory string moves are one each).
add_compile_options(-O2 -fexceptions -mbulk-memory)
add_link_options(-O2 -fexceptions -mbulk-memory)

# Emscripten's linker runs its JavaScript optimiser under node, which finds Debian's acorn
# (node-acorn) only through NODE_PATH: every link runs with it.
if(DEFINED ENV{NODE_PATH})
    set(node_path_default $ENV{NODE_PATH})
else()
    set(node_path_default /usr/share/nodejs)
endif()
set(VOSK_NODE_PATH ${node_path_default} CACHE PATH "Where node finds acorn for emscripten's linker")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${VOSK_NODE_PATH})
