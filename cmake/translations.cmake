# The game's lines in other languages: msgfmt compiles every po/<language>.po into
# <build>/locale/<language>/LC_MESSAGES/cendrak.mo, beside data/ where the programs look when run from
# the build folder; installed into <prefix>/share/locale, where they look from the installed data folder.
include(GNUInstallDirs)
find_program(CENDRAK_MSGFMT msgfmt REQUIRED) # gettext, in scripts/deps
file(GLOB CENDRAK_PO_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(CENDRAK_CATALOGUES)
foreach(po ${CENDRAK_PO_FILES})
  get_filename_component(language ${po} NAME_WE)
  set(folder ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
  add_custom_command(OUTPUT ${folder}/cendrak.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CENDRAK_MSGFMT} --check --output-file=${folder}/cendrak.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${language} catalogue"
    VERBATIM)
  list(APPEND CENDRAK_CATALOGUES ${folder}/cendrak.mo)
endforeach()
add_custom_target(cendrak_catalogues DEPENDS ${CENDRAK_CATALOGUES})
add_dependencies(cendrak_engine cendrak_catalogues)

install(DIRECTORY ${PROJECT_BINARY_DIR}/locale/ DESTINATION ${CMAKE_INSTALL_LOCALEDIR} OPTIONAL)
