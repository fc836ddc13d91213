# The installed files and the Debian package. A release build of the program alone (about 15 s)
# is made into a .deb and installed under a prefix in the build folder: the package must hold
# what a player gets, not the sanitizer build the other tests use.
vosk_default_test_label(package)
vosk_external_tools(have_tools "The package checks"
    lintian appstreamcli desktop-file-validate dpkg-shlibdeps file man)
if(NOT have_tools)
    return()
endif()
set(package_check ${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_check.sh)
set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/package)
add_test(NAME package.build COMMAND ${package_check} build ${package_dir})
set_tests_properties(package.build PROPERTIES FIXTURES_SETUP vosk_package TIMEOUT 600)
foreach(check desktop metainfo lintian libretro manual manual-options depends icons licence plays)
    add_test(NAME package.${check} COMMAND ${package_check} ${check} ${package_dir})
    set_tests_properties(package.${check} PROPERTIES FIXTURES_REQUIRED vosk_package)
endforeach()
