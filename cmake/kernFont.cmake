# The pair kerning of a face passed with -DCENDRAK_FONT. FreeType's kerning lookup, which the game's
# text layout uses, reads only the `kern` table, and many faces kern only in GPOS: such a face gets a
# kern table made from its GPOS pair kerning by scripts/fontkern.py, the conversion scripts/font gives
# the shipped face. A face with a kern table of its own is kept as it is, and so is one that kerns nothing.
#
# Included (cmake/font.cmake): cendrak_font_kerning(<face> <python> <variable>) says what the face kerns
# with and sets <variable> to kern, gpos, none or unknown.
# Script mode, the build's step: writes OUTPUT, the face with its kern table or a copy of FONT as it is.
#   cmake -DPYTHON=<python3 with fontTools> -DFONT=<face.ttf> -DOUTPUT=<face.ttf> -P kernFont.cmake
get_filename_component(cendrak_fontkern ${CMAKE_CURRENT_LIST_DIR}/../scripts/fontkern.py ABSOLUTE)

function(cendrak_font_kerning face python variable)
  execute_process(COMMAND ${python} ${cendrak_fontkern} --probe ${face}
    RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE error
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  set(kerning unknown)
  if(NOT status EQUAL 0)
    # A missing fontTools or Python, or a file fontTools cannot read: FreeType may still open it.
    message(WARNING "Cannot tell whether ${face} kerns, so it goes to the build as it is: "
      "${python} ${cendrak_fontkern} --probe failed (${status}):\n${error}\n"
      "python3-fonttools is in scripts/deps' play group; CENDRAK_FONT_PYTHON names the Python that has it.")
  elseif(found STREQUAL "kern")
    set(kerning kern)
    message(STATUS "Font: ${face} kerns with its own kern table")
  elseif(found MATCHES "^gpos ([0-9]+)$")
    set(kerning gpos)
    message(STATUS "Font: ${face} kerns in GPOS only: the build gives it a kern table of its "
      "${CMAKE_MATCH_1} pairs")
  elseif(found STREQUAL "none")
    set(kerning none)
    message(STATUS "Font: ${face} has no pair kerning (neither a kern table nor GPOS pair adjustments): "
      "its text is drawn unkerned")
  elseif(found MATCHES "^inexpressible (.*)$")
    set(kerning none)
    message(WARNING "Font: ${face} kerns in GPOS in a way a kern table cannot say (${CMAKE_MATCH_1}): "
      "its text is drawn unkerned")
  else()
    message(WARNING "Cannot tell whether ${face} kerns: ${cendrak_fontkern} answered \"${found}\"")
  endif()
  set(${variable} ${kerning} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cendrak_font_kerning(${FONT} ${PYTHON} kerning)
  get_filename_component(folder ${OUTPUT} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(kerning STREQUAL "gpos")
    # Through a partial file: a failed conversion leaves no output for the next build to take as made.
    execute_process(COMMAND ${PYTHON} ${cendrak_fontkern} ${FONT} ${OUTPUT}.part RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      file(REMOVE ${OUTPUT}.part)
      message(FATAL_ERROR "${cendrak_fontkern} could not give ${FONT} a kern table")
    endif()
    file(RENAME ${OUTPUT}.part ${OUTPUT})
  else()
    file(COPY_FILE ${FONT} ${OUTPUT})
  endif()
endif()
