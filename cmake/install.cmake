# What `cmake --install` puts under the prefix, laid out as Debian lays out a game: the program
# in games/, the launcher, icons and AppStream metainfo under share/, the manual in section 6.
# CPack turns the same tree into a .deb (cpack -G DEB in the build folder). The libretro core
# goes where Debian's RetroArch looks for cores and their info files, in a package of its own,
# libretro-mrvosk, as Debian names cores: RetroArch's players get it without the window's
# program and SDL, and the game's players without a core they have no frontend for.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME game)

set(VOSK_APP_ID org.mrvosk.mrvosk)
set(VOSK_RELEASE_DATE 2026-12-22)
set(vosk_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(vosk_generated ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS mrvosk RUNTIME DESTINATION games)
if(TARGET mrvosk_clip)
    # The clip encoder the program loads when it records, found from games/ as ../LIBDIR/mrvosk/.
    install(TARGETS mrvosk_clip LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mrvosk)
endif()
install(FILES ${vosk_packaging}/${VOSK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${vosk_packaging}/${VOSK_APP_ID}.metainfo.xml.in
    ${vosk_generated}/${VOSK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${vosk_generated}/${VOSK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual is installed compressed, as Debian wants it; gzip -n keeps the file the same on
# every build (no name, no time stamp inside).
configure_file(${vosk_packaging}/mrvosk.6.in ${vosk_generated}/mrvosk.6 @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${vosk_generated}/mrvosk.6.gz
    COMMAND ${GZIP} -9nc ${vosk_generated}/mrvosk.6 > ${vosk_generated}/mrvosk.6.gz
    DEPENDS ${vosk_generated}/mrvosk.6
    COMMENT "Compressing the manual")
configure_file(${vosk_packaging}/changelog.in ${vosk_generated}/changelog @ONLY)
add_custom_command(OUTPUT ${vosk_generated}/changelog.gz
    COMMAND ${GZIP} -9nc ${vosk_generated}/changelog > ${vosk_generated}/changelog.gz
    DEPENDS ${vosk_generated}/changelog
    COMMENT "Compressing the changelog")

# The icons come from the game's own art (tools/icon/), in every hicolor size up to 256.
set(VOSK_ICON_SIZES 16 32 48 64 128 256)
set(vosk_icons)
foreach(size ${VOSK_ICON_SIZES})
    set(icon ${vosk_generated}/icons/${size}x${size}/${VOSK_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${vosk_generated}/icons/${size}x${size}
        COMMAND vosk-icon ${icon} ${size}
        DEPENDS vosk-icon
        COMMENT "Drawing the ${size} px icon")
    list(APPEND vosk_icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vosk_install_files ALL
    DEPENDS ${vosk_icons} ${vosk_generated}/mrvosk.6.gz ${vosk_generated}/changelog.gz)

install(FILES ${vosk_generated}/mrvosk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${vosk_packaging}/copyright ${vosk_generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(VOSK_LIBRETRO)
    install(TARGETS mrvosk_libretro LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/libretro
        COMPONENT libretro)
    install(FILES ${CMAKE_BINARY_DIR}/mrvosk_libretro.info
        DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info COMPONENT libretro)
    install(FILES ${vosk_packaging}/copyright ${vosk_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libretro-mrvosk COMPONENT libretro)
endif()

# --- the Debian package --------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mrvosk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Mr. Vosk developers <team@mrvosk.org>")
# Each package's description is its own summary line, then paragraphs that CPack indents, parted
# by an empty line. (With CPACK_PACKAGE_DESCRIPTION_SUMMARY set, CPack would put that one summary
# on both packages.)
set(vosk_game_paragraph
    "Find the staircase that leads out of each maze. Ten floppy disks lie on the
floor to collect on the way, and fifteen wanderers roam the corridors: touch
one and you are sent back to the start of the level. Every level is a new
random maze.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# One package a component: the game as mrvosk, the core as libretro-mrvosk.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME mrvosk)
set(CPACK_COMPONENT_GAME_DESCRIPTION "top-down maze game for a VGA PC, re-created
${vosk_game_paragraph}

The game runs on a small emulated PC with an unchained 256-colour VGA, a PC
speaker and a keyboard controller, in a window with sound, or headless for
automation, where a key script replays a session bit for bit.")
if(VOSK_LIBRETRO)
    list(APPEND CPACK_COMPONENTS_ALL libretro)
    set(CPACK_DEBIAN_LIBRETRO_PACKAGE_NAME libretro-mrvosk)
    set(CPACK_DEBIAN_LIBRETRO_PACKAGE_ENHANCES retroarch)
    set(CPACK_COMPONENT_LIBRETRO_DESCRIPTION "maze game for a VGA PC, re-created - libretro core
${vosk_game_paragraph}

This package holds the game as a core for libretro frontends such as
RetroArch, with save states, rewind and run-ahead. It needs no content:
load the core and start it.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
