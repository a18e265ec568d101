# cmake --install and the Debian package share these rules. Debian's layout for games: programs and
# the launcher in games/, the game's data folder in share/games/cendrak/, documentation (the font's
# licence, the copyright file, the changelog) in share/doc/cendrak/, and the desktop entry, icon,
# AppStream metadata and manual page where desktops and man look for them.
include(GNUInstallDirs)
set(CENDRAK_INSTALL_BINDIR games CACHE STRING "Where the programs and the launcher go, below the prefix")
set(CENDRAK_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/games/cendrak)
set(CENDRAK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/cendrak)
set(CENDRAK_APPSTREAM_ID io.github.cendrak.Cendrak)
set(CENDRAK_STAGING ${PROJECT_BINARY_DIR}/install-files)

install(TARGETS cendrak_gl RUNTIME DESTINATION ${CENDRAK_INSTALL_BINDIR})
if(TARGET cendrak_dx12)
  install(TARGETS cendrak_dx12 RUNTIME DESTINATION ${CENDRAK_INSTALL_BINDIR})
endif()

# The launcher finds the data folder from where it lies itself, so any prefix works.
file(RELATIVE_PATH CENDRAK_DATA_FROM_LAUNCHER /prefix/${CENDRAK_INSTALL_BINDIR} /prefix/${CENDRAK_DATA_SUBDIR})
configure_file(${PROJECT_SOURCE_DIR}/data/desktop/cendrak.in ${PROJECT_BINARY_DIR}/cendrak @ONLY)
# The programs find it themselves too (engine/platform/DataFolder.h): at this configure's prefix, and,
# for a prefix given only at install time (cmake --install --prefix, the package's /usr), the same way
# from where they lie.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/engine/platform/DataFolder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  CENDRAK_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/games/cendrak"
  CENDRAK_DATA_FROM_PROGRAMS="${CENDRAK_DATA_FROM_LAUNCHER}")
install(PROGRAMS ${PROJECT_BINARY_DIR}/cendrak DESTINATION ${CENDRAK_INSTALL_BINDIR})

# The generated data folder, as the build made it; the licence goes with the documentation.
install(DIRECTORY ${PROJECT_BINARY_DIR}/data DESTINATION ${CENDRAK_DATA_SUBDIR} OPTIONAL
  PATTERN "*-OFL.txt" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/desktop/copyright
  DESTINATION ${CENDRAK_DOC_DIR})
install(DIRECTORY ${PROJECT_BINARY_DIR}/data/Cendrak/ DESTINATION ${CENDRAK_DOC_DIR} OPTIONAL
  FILES_MATCHING PATTERN "*-OFL.txt")

# Debian wants the changelog and manual pages compressed at the highest level, without a time stamp
# (-n), so that the same sources give the same package.
foreach(name changelog cendrak.6)
  add_custom_command(OUTPUT ${CENDRAK_STAGING}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CENDRAK_STAGING}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${PROJECT_SOURCE_DIR}/data/desktop/${name} ${CENDRAK_STAGING}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/data/desktop/${name}
    VERBATIM)
endforeach()
add_custom_target(cendrak_install_files ALL DEPENDS ${CENDRAK_STAGING}/changelog.gz ${CENDRAK_STAGING}/cendrak.6.gz)
install(FILES ${CENDRAK_STAGING}/changelog.gz DESTINATION ${CENDRAK_DOC_DIR})
# One page tells of the launcher and both programs.
foreach(program cendrak cendrak_gl cendrak_dx12)
  install(FILES ${CENDRAK_STAGING}/cendrak.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 RENAME ${program}.6.gz)
endforeach()

# The desktop entry starts the launcher by its full path: a menu's PATH may lack games/ (root's does
# on Debian). The prefix is only known at install time (cmake --install --prefix, or the package's
# /usr under CPack's DESTDIR), so the entry is written then, straight to its place: installs from
# one build folder may run at once.
install(CODE "
  set(applications \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  set(CENDRAK_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${CENDRAK_INSTALL_BINDIR}/cendrak\")
  message(STATUS \"Installing: \${applications}/cendrak.desktop\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/desktop/cendrak.desktop.in\" \"\${applications}/cendrak.desktop\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${applications}/cendrak.desktop\")
")
install(FILES ${PROJECT_BINARY_DIR}/icons/cendrak.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/${CENDRAK_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
