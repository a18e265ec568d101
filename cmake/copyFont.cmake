# Script mode: cmake -DFONT=<face.ttf> -DLICENSE=<licence text or empty> -DDESTINATION=<data folder> -P copyFont.cmake
# The game opens the face under one fixed name, whichever face it is.
file(MAKE_DIRECTORY ${DESTINATION})
file(COPY_FILE ${FONT} ${DESTINATION}/PatuaOne-Regular.ttf ONLY_IF_DIFFERENT)
if(LICENSE)
  file(COPY_FILE ${LICENSE} ${DESTINATION}/PatuaOne-OFL.txt ONLY_IF_DIFFERENT)
endif()
