# Script mode: cmake -DSOURCE=<cache folder> -DDESTINATION=<data folder> -P copyFont.cmake
foreach(name PatuaOne-Regular.ttf PatuaOne-OFL.txt)
  if(EXISTS ${SOURCE}/${name})
    file(MAKE_DIRECTORY ${DESTINATION})
    file(COPY_FILE ${SOURCE}/${name} ${DESTINATION}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
