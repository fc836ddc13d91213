# Cross build for s390x, a big-endian CPU, with Debian's cross compiler (g++-s390x-linux-gnu). The
# program is linked statically against the s390x libpng and zlib that scripts/install-deps.sh
# unpacks into a sysroot of their own, and runs under qemu-user (qemu-user-static); the tile sheet
# converter runs the same way while the game is built.
set(VOSK_CROSS_TRIPLE s390x-linux-gnu)
set(VOSK_CROSS_EMULATOR qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
