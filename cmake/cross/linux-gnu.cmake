# What the cross toolchain files share: VOSK_CROSS_TRIPLE names the Debian cross compiler, and the
# libraries come from /var/cache/mrvosk-cross/TRIPLE (or $VOSK_CROSS_SYSROOTS/TRIPLE), where
# scripts/install-deps.sh unpacks the target's libpng-dev and zlib1g-dev.
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${VOSK_CROSS_TRIPLE})
set(CMAKE_CXX_COMPILER ${VOSK_CROSS_TRIPLE}-g++)
if(VOSK_CROSS_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VOSK_CROSS_EMULATOR})
endif()

if(DEFINED ENV{VOSK_CROSS_SYSROOTS})
    set(vosk_cross_sysroot $ENV{VOSK_CROSS_SYSROOTS}/${VOSK_CROSS_TRIPLE})
else()
    set(vosk_cross_sysroot /var/cache/mrvosk-cross/${VOSK_CROSS_TRIPLE})
endif()
set(CMAKE_FIND_ROOT_PATH ${vosk_cross_sysroot} /usr/${VOSK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static: the program needs no loader or libraries of the target's at run time, so qemu-user
# runs it without a prefix. The sysroot holds only the static archives anyway.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
