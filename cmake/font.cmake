# The display face and its licence, copied into <build>/data/Cendrak/ on every build that touches the
# engine, under the name the game opens. The face is not kept in the repository: scripts/font makes
# Patua One into .cache/font/. A game built without a face silently draws no text, so configuring
# without one stops here.
set(CENDRAK_FONT_CACHE ${PROJECT_SOURCE_DIR}/.cache/font)
set(CENDRAK_FONT ${CENDRAK_FONT_CACHE}/PatuaOne-Regular-kern1.ttf CACHE FILEPATH
  "TrueType face the game draws its text with (scripts/font makes the default one)")
# Patua One's licence goes with Patua One only; another face brings its own licence or none.
if(CENDRAK_FONT STREQUAL "${CENDRAK_FONT_CACHE}/PatuaOne-Regular-kern1.ttf")
  set(font_licence_default ${CENDRAK_FONT_CACHE}/PatuaOne-OFL.txt)
else()
  set(font_licence_default "")
endif()
set(CENDRAK_FONT_LICENSE ${font_licence_default} CACHE FILEPATH "Licence text of CENDRAK_FONT, installed with the documentation")

if(NOT EXISTS ${CENDRAK_FONT})
  message(FATAL_ERROR "No display face at ${CENDRAK_FONT}: without one the game draws no text.\n"
    "Run scripts/font first (it fetches Patua One into .cache/font/; scripts/deps installs what it needs), "
    "or pass a TrueType face of your own: cmake -DCENDRAK_FONT=/path/to/face.ttf "
    "[-DCENDRAK_FONT_LICENSE=/path/to/its-licence.txt] ...")
endif()

add_custom_target(cendrak_font
  COMMAND ${CMAKE_COMMAND} -DFONT=${CENDRAK_FONT} -DLICENSE=${CENDRAK_FONT_LICENSE}
          -DDESTINATION=${PROJECT_BINARY_DIR}/data/Cendrak -P ${PROJECT_SOURCE_DIR}/cmake/copyFont.cmake
  COMMENT "Copying the font into data/Cendrak"
  VERBATIM)
add_dependencies(cendrak_engine cendrak_font)
