# Where `cmake --install` puts the desktop game, as Debian and the freedesktop conventions lay a
# game out: the programs in bin/, the content in share/satchel/, the menu entry and the icon beside
# the others. The game looks for its content at bin/../share/satchel/content, so an installed copy
# runs from any folder; --content still wins.
include(GNUInstallDirs)
set(SATCHEL_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/satchel")
target_compile_definitions(game PRIVATE SATCHEL_INSTALL_DATADIR="${SATCHEL_INSTALL_DATADIR}")

# "game" would be a poor name among a system's programs: installed, they carry the product's name.
install(PROGRAMS $<TARGET_FILE:game> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME satchel)
install(PROGRAMS $<TARGET_FILE:game-tools> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME satchel-tools)
install(DIRECTORY content/ DESTINATION ${SATCHEL_INSTALL_DATADIR}/content)
install(FILES packaging/satchel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES web/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME satchel.svg)

# `make dist`: a Debian package of the above.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME satchel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Satchel")
set(CPACK_PACKAGE_CONTACT "Satchel developers <dev@satchel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Portrait 3D action game: aim, fire a few bullets, clear the level")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# What the programs link is found by dpkg-shlibdeps; what they open at run time is named here:
# libepoxy and GL for the window (engine/gpu/GlLibrary.cpp), X11 for SDL's video driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libepoxy0, libgl1, libx11-6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libasound2 | libpulse0")
include(CPack)
