# A small libretro frontend (it loads copies of the core, as RetroArch does) for the core's tests
# and its timing run.
if(VOSK_LIBRETRO AND (VOSK_TESTS OR VOSK_BENCHMARKS))
    add_library(vosk_libretro_frontend STATIC ${CMAKE_CURRENT_LIST_DIR}/libretro_frontend/frontend.cpp)
    target_link_libraries(vosk_libretro_frontend PUBLIC vosk_host_libretro ${CMAKE_DL_LIBS})
endif()
