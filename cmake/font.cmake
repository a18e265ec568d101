# The display face and its licence, copied into <build>/data/Cendrak/ on every build that touches the
# engine, under the name the game opens. The face is not kept in the repository: scripts/font makes
# Patua One into .cache/font/. A game built without a face silently draws no text, so configuring
# without one stops here. A face of one's own is given a kern table when it kerns only in GPOS.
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

# The shipped face has its kern table from scripts/font already. Another face goes through
# cmake/kernFont.cmake: now it says what the face kerns with; at build time, in the build folder, it
# looks again at the face as it is then and gives it the kern table FreeType's kerning lookup reads
# if it kerns only in GPOS, or copies it as it is.
set(font_to_copy ${CENDRAK_FONT})
set(font_made "")
if(NOT CENDRAK_FONT STREQUAL "${CENDRAK_FONT_CACHE}/PatuaOne-Regular-kern1.ttf")
  # The system Python, where apt installs fontTools (a python3 found first on PATH may lack it).
  set(CENDRAK_FONT_PYTHON /usr/bin/python3 CACHE FILEPATH
    "Python with fontTools, which gives CENDRAK_FONT a kern table when it kerns only in GPOS")
  include(${PROJECT_SOURCE_DIR}/cmake/kernFont.cmake)
  cendrak_font_kerning(${CENDRAK_FONT} ${CENDRAK_FONT_PYTHON} font_kerning)
  set(font_to_copy ${PROJECT_BINARY_DIR}/font/face.ttf)
  set(font_made ${font_to_copy})
  add_custom_command(OUTPUT ${font_to_copy}
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${CENDRAK_FONT_PYTHON} -DFONT=${CENDRAK_FONT} -DOUTPUT=${font_to_copy}
            -P ${PROJECT_SOURCE_DIR}/cmake/kernFont.cmake
    DEPENDS ${CENDRAK_FONT} ${PROJECT_SOURCE_DIR}/cmake/kernFont.cmake ${PROJECT_SOURCE_DIR}/scripts/fontkern.py
    COMMENT "Giving the font a kern table from its GPOS kerning if it kerns only there"
    VERBATIM)
endif()

add_custom_target(cendrak_font
  COMMAND ${CMAKE_COMMAND} -DFONT=${font_to_copy} -DLICENSE=${CENDRAK_FONT_LICENSE}
          -DDESTINATION=${PROJECT_BINARY_DIR}/data/Cendrak -P ${PROJECT_SOURCE_DIR}/cmake/copyFont.cmake
  DEPENDS ${font_made}
  COMMENT "Copying the font into data/Cendrak"
  VERBATIM)
add_dependencies(cendrak_engine cendrak_font)
