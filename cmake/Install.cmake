# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it: the
# two tools, their manual pages and the documentation. Tests, benchmarks and the demo's helpers
# stay in the build.
include(GNUInstallDirs)

install(TARGETS lumivale-saver lumivale-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/lumivale-saver.1 docs/man/lumivale-pack.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/manifest.md docs/package-format.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumivale)

set(CPACK_PACKAGE_NAME lumivale)
set(CPACK_PACKAGE_VENDOR "Lumivale")
set(CPACK_PACKAGE_CONTACT "Lumivale developers <lumivale@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Slideshow screen savers: the runtime and the builder")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The library packages the two programs need, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 platform plugin is loaded at run time, so no library dependency names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The media player and the synthesiser are opened at run time, so no library dependency names
# them either. Recommended, not required: without them a saver still shows its pictures (it
# says on stderr that sound and video cannot be played), the builder needs neither, and apt
# installs recommendations unless told not to.
# Qt's readers of further picture formats (WebP, TIFF, ...) are plugins too: with them a saver
# also shows such pictures stored as they are (lumivale-pack converts them to JPEG or PNG).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libmpv2, libfluidsynth3, timgm6mb-soundfont | fluid-soundfont-gm, qt6-image-formats-plugins")
set(CPACK_STRIP_FILES ON)
# The Flash player (src/flashplayer, installed as the component "flash") is a package of its own,
# lumivale-flash-player, which depends on the web engine; lumivale only recommends it, so that
# a saver without Flash items needs nothing of the web engine.
if(TARGET lumivale-flash)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified flash)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME lumivale)
  set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
  # A component's own list replaces the common one, and a component without one takes the
  # common one: the saver's package gets the common list and the player, the player's none.
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS
      "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, lumivale-flash-player")
  set(CPACK_DEBIAN_FLASH_PACKAGE_RECOMMENDS "")
  set(CPACK_DEBIAN_FLASH_PACKAGE_NAME lumivale-flash-player)
  set(CPACK_DEBIAN_FLASH_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_FLASH_PACKAGE_DEPENDS "lumivale, libqt6webenginecore6-bin")
  set(CPACK_COMPONENT_FLASH_DESCRIPTION
      "Flash movie player of Lumivale screen savers (Ruffle in Qt WebEngine)")
endif()
include(CPack)
