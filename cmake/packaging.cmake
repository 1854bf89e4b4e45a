# Installation rules and the Debian package.
#
# `cmake --install build --prefix P` lays the program out as a desktop application
# under P: the program in bin/, the desktop entry, the AppStream metainfo, the MIME
# package of the article file type and the hicolor icons under share/. `cpack -G DEB` (run from the build folder) turns the same
# tree, with /usr as prefix, into a Debian package.
#
# Everything here is installed as the component "velto", and the package is built from
# that component alone, so that install rules of third-party code pulled into the build
# (a test framework, say) can never end up in the package.

include(GNUInstallDirs)

set(VELTO_INSTALL_COMPONENT velto)
set(VELTO_ICON_SIZES 16 24 32 48 64 72 96 128 256)

if(TARGET velto-editor)
  install(TARGETS velto-editor
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT ${VELTO_INSTALL_COMPONENT})
else()
  message(STATUS "packaging: no velto-editor target yet; the program is left out of the install")
endif()

# The desktop entry and the metainfo are templates, so that their file names, the ids
# inside them and the release version all follow VELTO_APP_ID and the project version.
set(VELTO_DATA_BUILD_DIR ${CMAKE_BINARY_DIR}/data)
configure_file(${CMAKE_SOURCE_DIR}/data/app.desktop.in
  ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/app.metainfo.xml.in
  ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/app.mime.xml.in
  ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.xml @ONLY)

install(FILES ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT ${VELTO_INSTALL_COMPONENT})
install(FILES ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  COMPONENT ${VELTO_INSTALL_COMPONENT})
# Only the package file: the database built from it (update-mime-database) belongs to
# the system, which rebuilds it when packages add such files (dpkg triggers do that for
# the .deb; after `make install`, run update-mime-database on <prefix>/share/mime).
install(FILES ${VELTO_DATA_BUILD_DIR}/${VELTO_APP_ID}.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  COMPONENT ${VELTO_INSTALL_COMPONENT})

foreach(size IN LISTS VELTO_ICON_SIZES)
  install(FILES ${CMAKE_SOURCE_DIR}/host/icons/${VELTO_APP_ID}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VELTO_APP_ID}.png
    COMPONENT ${VELTO_INSTALL_COMPONENT})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/host/icons/${VELTO_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT ${VELTO_INSTALL_COMPONENT})

# ---------------------------------------------------------------------------------------
# Debian package

# The minimum versions of the three libraries the program is built against are the
# upstream versions installed on the build machine (the Debian revision and any "+ds"
# style suffix dropped): a package built here runs against at least those. Where
# dpkg-query is missing (not a Debian system) the Debian 12 versions stand in.
function(velto_debian_min_version package fallback out_var)
  set(version ${fallback})
  find_program(VELTO_DPKG_QUERY dpkg-query)
  if(VELTO_DPKG_QUERY)
    execute_process(
      COMMAND ${VELTO_DPKG_QUERY} -W -f=\${Version} ${package}
      OUTPUT_VARIABLE installed
      RESULT_VARIABLE status
      ERROR_QUIET
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Strip an epoch ("1:"), then keep the leading dotted number of the upstream version.
    if(status EQUAL 0 AND installed MATCHES "^([0-9]+:)?([0-9]+(\\.[0-9]+)*)")
      set(version ${CMAKE_MATCH_2})
    endif()
  endif()
  set(${out_var} "${package} (>= ${version})" PARENT_SCOPE)
endfunction()

velto_debian_min_version(libgtk-4-1 4.8.3 velto_dep_gtk)
velto_debian_min_version(libwebkitgtk-6.0-4 2.50.0 velto_dep_webkit)
velto_debian_min_version(libbrotli1 1.0.9 velto_dep_brotli)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velto-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VELTO_PRODUCT} developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop editor for articles built from blocks")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the component above goes into the package (see the note at the top).
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};${VELTO_INSTALL_COMPONENT};/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "veltoEditor developers <maintainers@velto.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack takes the synopsis from the summary above and indents this text itself; an empty
# line becomes the Debian paragraph separator " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"veltoEditor writes articles as a column of blocks: headings, paragraphs,
lists, tables, code and pictures. Blocks are edited and formatted in place,
moved up and down or deleted, and the article's title, summary, author,
categories and featured picture are kept beside them.

An article is saved as one stand-alone JSON file with its pictures embedded.
The program uses no network and keeps no settings of its own.")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${velto_dep_gtk}, ${velto_dep_webkit}, ${velto_dep_brotli}")
# The spelling check needs a dictionary (English when the locale names no language),
# and the article file type takes effect once shared-mime-info reads the MIME package.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, shared-mime-info")

# dpkg-shlibdeps adds the C and C++ runtime (and repeats the libraries above with the
# versions their symbols need). It is part of dpkg-dev; without it the explicit list
# above still holds.
find_program(VELTO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELTO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "packaging: dpkg-shlibdeps not found; the package lists only its explicit dependencies")
endif()

include(CPack)
