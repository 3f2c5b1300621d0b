# Linux (X11): the game library and SDL2 (the pads) are Debian's, through
# pkg-config; each program gets its X11 window icon and title, and installs
# with its menu icons and AppStream metadata.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ALLEGRO REQUIRED IMPORTED_TARGET allegro)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window's icon is XPM data, which is C.
enable_language(C)
set(ARCADE_PLATFORM_FOLDER x11)
find_program(PNGTOPAM pngtopam REQUIRED)
set(WINDOW_ICON_SIZE 48)
set(WINDOW_ICON_COLOURS 32)

# arcade_platform_program(GAME): the program's X11 parts, and its install.
function(arcade_platform_program game)
  # The window's icon on X11: data/GAME.svg drawn as the library's XPM data,
  # in few colours so that an 8-bit display can show it.
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/window_icon)
  add_custom_command(
    OUTPUT ${icon}.xpm ${icon}.ppm ${icon}.pgm
    COMMAND ${RSVG_CONVERT} -w ${WINDOW_ICON_SIZE} -h ${WINDOW_ICON_SIZE}
            ${PROJECT_SOURCE_DIR}/data/${game}.svg -o ${icon}.png
    COMMAND sh -c "pngtopam -quiet -alpha \"$1.png\" > \"$1.pgm\" && pngtopam -quiet \"$1.png\" | pnmquant -quiet ${WINDOW_ICON_COLOURS} > \"$1.ppm\" && ppmtoxpm -quiet -hexonly -name window_icon_xpm -alphamask \"$1.pgm\" \"$1.ppm\" > \"$1.xpm\"" sh ${icon}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${game}.svg
    VERBATIM)
  target_sources(${game} PRIVATE ${PROJECT_SOURCE_DIR}/platform/x11/window_icon_x11.c ${icon}.xpm)
  target_include_directories(${game} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  arcade_window_icons(${game})
  # The window's title is the menu entry's name.
  file(STRINGS ${PROJECT_SOURCE_DIR}/data/${game}.desktop title REGEX "^Name=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^Name=" "" title "${title}")
  target_compile_definitions(${game} PRIVATE WINDOW_TITLE="${title}")

  arcade_install_program(${game})
  arcade_menu_icons(${game})
  arcade_metainfo(${game})
endfunction()

# The window's _NET_WM_ICON: data/GAME.svg drawn at each size, as PAMs with
# their opacity (kept in the build folder, where the tests compare the
# window's icon with them), turned into C data.
set(WINDOW_ICON_SIZES 16 24 32 48 64)
function(arcade_window_icons game)
  set(pams)
  set(commands)
  foreach(size ${WINDOW_ICON_SIZES})
    set(base ${CMAKE_CURRENT_BINARY_DIR}/net_wm_icon_${size})
    list(APPEND commands
         COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${PROJECT_SOURCE_DIR}/data/${game}.svg
                 -o ${base}.png
         COMMAND sh -c "pngtopam -quiet -alphapam \"$1.png\" > \"$1.pam\"" sh ${base})
    list(APPEND pams ${base}.pam)
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/net_wm_icon.c)
  add_custom_command(
    OUTPUT ${out} ${pams}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPAMS=${pams}" -P ${PROJECT_SOURCE_DIR}/cmake/WindowIcons.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${game}.svg ${PROJECT_SOURCE_DIR}/cmake/WindowIcons.cmake
    VERBATIM)
  target_sources(${game} PRIVATE ${out})
endfunction()
# Menu icons: PNGs rendered from the game's SVG at build time, installed
# beside the SVG in the hicolor theme.
set(ARCADE_ICON_SIZES 16 32 48 64 128 256)
function(arcade_menu_icons game)
  set(svg ${PROJECT_SOURCE_DIR}/data/${game}.svg)
  set(pngs)
  foreach(size ${ARCADE_ICON_SIZES})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/hicolor/${size}x${size}/apps)
    add_custom_command(OUTPUT ${dir}/${game}.png
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${game}.png ${svg}
                       DEPENDS ${svg} VERBATIM)
    list(APPEND pngs ${dir}/${game}.png)
    install(FILES ${dir}/${game}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(${game}_menu_icons ALL DEPENDS ${pngs})
endfunction()

# AppStream metadata for software centres, installed under its component id.
# The id's domain part is the reserved "invalid" one until the project has a
# public address of its own.
set(ARCADE_APPSTREAM_PREFIX invalid.arcade_games)
# Its <releases> are made from debian/changelog at build time.
function(arcade_metainfo game)
  set(source ${PROJECT_SOURCE_DIR}/data/${game}.metainfo.xml)
  set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/${ARCADE_APPSTREAM_PREFIX}.${game}.metainfo.xml)
  add_custom_command(
    OUTPUT ${metainfo}
    COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${ARCADE_CHANGELOG} -DMETAINFO=${source}
            -DOUTPUT=${metainfo} -P ${PROJECT_SOURCE_DIR}/cmake/MetainfoReleases.cmake
    DEPENDS ${source} ${ARCADE_CHANGELOG} ${PROJECT_SOURCE_DIR}/cmake/MetainfoReleases.cmake
    VERBATIM)
  add_custom_target(${game}_metainfo ALL DEPENDS ${metainfo})
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endfunction()
