# Script mode: cmake -DSOURCE=<cache folder> -DDESTINATION=<data folder> -P copyFont.cmake
# The cached face's name carries scripts/font's version; the game reads it under its plain name.
foreach(pair "PatuaOne-Regular-kern1.ttf:PatuaOne-Regular.ttf" "PatuaOne-OFL.txt:PatuaOne-OFL.txt")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 cached)
  list(GET pair 1 name)
  if(EXISTS ${SOURCE}/${cached})
    file(MAKE_DIRECTORY ${DESTINATION})
    file(COPY_FILE ${SOURCE}/${cached} ${DESTINATION}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
