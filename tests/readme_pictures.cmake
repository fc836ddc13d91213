# The README's pictures show the current build: made afresh, they are the ones in docs/. When the
# game's look changes on purpose, scripts/readme-pictures.sh makes them anew.
vosk_default_test_label(program)
if(NOT VOSK_VIDEO)
    return()
endif()
vosk_external_tools(have_imagemagick "The README pictures check" convert ffmpeg)
if(NOT have_imagemagick)
    return()
endif()
set(readme_pictures_out ${CMAKE_CURRENT_BINARY_DIR}/output/readme-pictures)
add_test(NAME readme_pictures.show_the_current_build
    COMMAND sh -c "rm -rf '${readme_pictures_out}' && MRVOSK=\"$0\" scripts/readme-pictures.sh '${readme_pictures_out}' >/dev/null && for f in title.png level.png maze.png fade.png play.gif; do cmp \"docs/$f\" '${readme_pictures_out}'/\"$f\" || { echo \"docs/$f is out of date: run scripts/readme-pictures.sh\"; exit 1; }; done"
        $<TARGET_FILE:mrvosk>
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
