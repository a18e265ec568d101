# Copies the display face made by scripts/font, and its licence, into <build>/data/Cendrak/ on every
# build that touches the engine. A missing font is not an error here: the game then draws no text and
# the tests that need the face say they skipped.
set(CENDRAK_FONT_CACHE ${CMAKE_SOURCE_DIR}/.cache/font)
add_custom_target(cendrak_font
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CENDRAK_FONT_CACHE} -DDESTINATION=${CMAKE_BINARY_DIR}/data/Cendrak
          -P ${CMAKE_SOURCE_DIR}/cmake/copyFont.cmake
  COMMENT "Copying the font into data/Cendrak"
  VERBATIM)
add_dependencies(cendrak_engine cendrak_font)
