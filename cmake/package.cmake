# The Debian package, cendrak_<version>_amd64.deb, made by CPack from the install rules
# (`cpack -G DEB` in the build folder; scripts/package does it all from a clean tree).
# Depends comes from the binaries through dpkg-shlibdeps; Mesa's drivers are only recommended,
# since a machine with its vendor's OpenGL and Vulkan drivers needs neither.

# The changelog's first entry and the listing's first release must name the version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/data/desktop/changelog changelog_top LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/data/desktop/${CENDRAK_APPSTREAM_ID}.metainfo.xml first_release
  REGEX "<release " LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^cendrak \\(${PROJECT_VERSION}\\) " OR
   NOT first_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "Version ${PROJECT_VERSION}: give data/desktop/changelog a first entry and "
    "data/desktop/${CENDRAK_APPSTREAM_ID}.metainfo.xml a first <release> for it")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cendrak)
set(CPACK_PACKAGE_VENDOR "The Cendrak developers")
set(CPACK_PACKAGE_CONTACT "The Cendrak developers <cendrak@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed under DESTDIR, so that install code sees the prefix the package will have.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, mesa-vulkan-drivers")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The synopsis, then the long description; CPack indents every line of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fire rescue game: lead people through a burning forest")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Inhabitants arrive one by one at the top of a map of grass and forest and
walk towards a launch pad where a rescue rocket waits. Fire starts on both
edges and spreads from cell to cell. Water bombers, a spray that paints
arrows on the ground and an axe that sends lumberjacks to fell trees keep
the way open until the rocket lifts off.
.
The game draws with OpenGL (cendrak_gl) or with Direct3D 12 on Vulkan
(cendrak_dx12), and plays its sound through OpenAL.")
include(CPack)
