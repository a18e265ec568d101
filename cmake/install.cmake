# cmake --install: programs and the launcher in bin/, the game's data folder in share/cendrak/,
# the font's licence in share/doc/cendrak/, the desktop entry and icon where desktops look for them.
include(GNUInstallDirs)
set(CENDRAK_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/cendrak)
set(CENDRAK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/cendrak)

install(TARGETS cendrak_gl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET cendrak_dx12)
  install(TARGETS cendrak_dx12 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(${CMAKE_SOURCE_DIR}/data/desktop/cendrak.in ${CMAKE_BINARY_DIR}/cendrak @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/cendrak DESTINATION ${CMAKE_INSTALL_BINDIR})

# The generated data folder, as the build made it; the licence goes with the documentation.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data DESTINATION ${CENDRAK_DATA_SUBDIR} OPTIONAL
  PATTERN "*-OFL.txt" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CENDRAK_DOC_DIR} OPTIONAL)
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/Cendrak/ DESTINATION ${CENDRAK_DOC_DIR} OPTIONAL
  FILES_MATCHING PATTERN "*-OFL.txt")

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/cendrak.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/icons/cendrak.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps OPTIONAL)

if(CENDRAK_TESTS)
  add_test(NAME InstallAndLaunch COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/installAndLaunch.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(InstallAndLaunch PROPERTIES LABELS install TIMEOUT 120)
endif()
