# Installing puts the game where Debian puts games:
#   <prefix>/games/leanline                       the binary (LEANLINE_INSTALL_BINDIR)
#   <prefix>/share/games/leanline/                the assets (LEANLINE_INSTALL_DATADIR)
#   <prefix>/share/applications/leanline.desktop  the menu entry
#   <prefix>/share/icons/hicolor/*/apps/leanline.png
# The binary finds the assets from its own folder (../share/games/leanline), so an installed,
# moved or unpacked copy runs wherever it lies. `make package` (cpack -G DEB) builds the .deb.
set(LEANLINE_INSTALL_BINDIR games CACHE STRING "Where the binary is installed, below the prefix")
set(LEANLINE_INSTALL_DATADIR share/games/leanline CACHE STRING
    "Where the assets are installed, below the prefix")

# The icon is drawn by our own code at build time.
add_executable(leanline_make_icon tools/make_icon.cpp)
target_link_libraries(leanline_make_icon PRIVATE leanline_engine)
set(LEANLINE_ICON_SIZES 48 64 128 256)
set(icon_files)
foreach(size ${LEANLINE_ICON_SIZES})
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}/leanline.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
        COMMAND leanline_make_icon ${size} ${icon}
        DEPENDS leanline_make_icon
        COMMENT "Drawing the ${size} px icon")
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(leanline_icons ALL DEPENDS ${icon_files})

install(TARGETS leanline RUNTIME DESTINATION ${LEANLINE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${LEANLINE_INSTALL_DATADIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/leanline.desktop DESTINATION share/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME leanline)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Leanline developers <leanline@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Motorbike racing game with real physics and AI riders")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the binary links (Bullet, SDL2, libepoxy, OpenAL Soft, SQLite, the C++
# runtime) become dependencies through dpkg-shlibdeps; OpenGL is loaded at run time by libepoxy
# and SDL2, so its packages are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
