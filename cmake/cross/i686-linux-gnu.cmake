# Cross build for 32-bit x86 with Debian's cross compiler (g++-i686-linux-gnu), linked statically
# against the i386 libpng and zlib that scripts/install-deps.sh unpacks into a sysroot of their
# own. The tile sheet converter runs under qemu-user while the game is built (a kernel without
# 32-bit support runs the program that way too).
set(VOSK_CROSS_TRIPLE i686-linux-gnu)
set(VOSK_CROSS_EMULATOR qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
