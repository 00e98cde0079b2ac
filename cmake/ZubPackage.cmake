# What an installation holds beyond the programs, the desktop entry and the icons (installed
# where those are built), and the Debian package CPack makes of it (scripts/package.sh):
# the AppStream metainfo, zubd's systemd units (one for a user's own zubd, a hardened one
# for self-hosters), a sample configuration for the latter and the package's documents.
include(GNUInstallDirs)

set(_zub_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The address the user unit's zubd listens on: the service address's host and port, as zub
# passes them when it starts zubd by itself (shell/service/localservice.cpp).
set(ZUB_LOCAL_LISTEN "127.0.0.1:8787")
if(ZUB_SERVICE_URL MATCHES "^http://(\\[[^]/]+\\]|[^:/]+)(:([0-9]+))?$")
  set(_zub_host "${CMAKE_MATCH_1}")
  set(_zub_port "${CMAKE_MATCH_3}")
  if(_zub_host STREQUAL "localhost")
    set(_zub_host "127.0.0.1")
  endif()
  if(_zub_port STREQUAL "")
    set(_zub_port 80)
  endif()
  set(ZUB_LOCAL_LISTEN "${_zub_host}:${_zub_port}")
endif()

configure_file(${_zub_packaging}/app.zub.Zub.metainfo.xml ${CMAKE_BINARY_DIR}/packaging/app.zub.Zub.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/app.zub.Zub.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The units name zubd by its installed path, which is known only when installing (`cmake
# --install --prefix` may choose another prefix than the configuration's): they are written
# then. System units of a /usr installation go to /lib/systemd/system, where Debian 12's
# systemd package keeps its own.
install(CODE "
  set(_zub_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(ZUBD_PROGRAM \"\${_zub_prefix}/${CMAKE_INSTALL_BINDIR}/zubd\")
  set(ZUB_DOC_DIR \"\${_zub_prefix}/${CMAKE_INSTALL_DATADIR}/doc/zub\")
  set(ZUB_LOCAL_LISTEN \"${ZUB_LOCAL_LISTEN}\")
  set(_zub_units \"${CMAKE_BINARY_DIR}/packaging/units\")
  configure_file(\"${_zub_packaging}/zubd-user.service.in\" \"\${_zub_units}/user/zubd.service\" @ONLY)
  configure_file(\"${_zub_packaging}/zubd.service.in\" \"\${_zub_units}/system/zubd.service\" @ONLY)
  set(_zub_system_units \"\${_zub_prefix}/lib/systemd/system\")
  if(_zub_prefix STREQUAL \"/usr\")
    set(_zub_system_units \"/lib/systemd/system\")
  endif()
  file(INSTALL \"\${_zub_units}/user/zubd.service\" DESTINATION \"\${_zub_prefix}/lib/systemd/user\")
  file(INSTALL \"\${_zub_units}/system/zubd.service\" DESTINATION \"\${_zub_system_units}\")
")

install(FILES ${_zub_packaging}/zubd.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zub/examples)
install(FILES ${PROJECT_SOURCE_DIR}/server/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zub RENAME README.zubd.md)
install(FILES ${_zub_packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zub)
# Debian keeps a package's change log compressed, without a time stamp in the gzip header.
set(_zub_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_zub_changelog}
                   COMMAND gzip -9nc ${_zub_packaging}/changelog > ${_zub_changelog}
                   DEPENDS ${_zub_packaging}/changelog VERBATIM)
add_custom_target(zub_package_changelog ALL DEPENDS ${_zub_changelog})
install(FILES ${_zub_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zub)

# The Debian package. Library dependencies come from the binaries (dpkg-shlibdeps). What no
# binary links is listed by hand: Qt loads the QML modules and the SVG image plugin at run
# time, Qt's X11 plugin opens libXcursor and QtKeychain opens libsecret (the keyring) only
# when they are there, and zubd reads pocketsphinx's English model from its files.
# tests/packaging/install-test.sh checks that every shared object the installed zub and zubd
# load comes from a package this one depends on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zub)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zub maintainers <maintainers@zub.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice notes for people who think out loud")
set(CPACK_PACKAGE_DESCRIPTION
    "Hold the recording key anywhere on the desktop, speak, and the thought
becomes a note: transcribed, cleaned, optionally reshaped by a mode and
enriched with todos and related notes. The package holds the desktop client,
zub, and its service, zubd, with a systemd user unit for a local zubd and a
hardened system unit for self-hosting.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zub.app")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, libqt6svg6, libxcursor1, libsecret-1-0, pocketsphinx-en-us")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-color-emoji")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zub)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
