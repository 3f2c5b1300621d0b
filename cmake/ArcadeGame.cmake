# arcade_game(GAME SOURCES...) builds one game from its folder:
#   GAME_core   its state, logic and drawing (SOURCES), apart from start-up,
#               so that tests run a tick or draw a frame without a window;
#   GAME        the program: main.cpp on top of GAME_core, installed with its
#               menu entry, icons, AppStream metadata and manual page from
#               dist/;
# and, with the tests on, from tests/ and bench/:
#   GAME_tests         logic and drawing, headless          (label unit)
#   GAME.command_line  --help and --version, no display     (label unit)
#   GAME_window_tests  the program in a real window (Xvfb)  (label window;
#                      its suite Pacing runs alone)
#   GAME_soak          an hour of random play                (label soak)
#   GAME_bench         one tick and one frame
# Test names carry the game's name, so `ctest -R GAME` picks them out.
# The desktop's icons are rendered from dist/GAME.svg at build time, and so
# is each Windows program's .ico.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
if(EMSCRIPTEN)
  # The pages' icons are rendered by packaging/web/make-site.py.
elseif(NOT WIN32)
  find_program(PNGTOPAM pngtopam REQUIRED)
else()
  find_program(ICOTOOL icotool REQUIRED)
endif()
set(WINDOW_ICON_SIZE 48)
set(WINDOW_ICON_COLOURS 32)

function(arcade_game game)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${game}_core STATIC ${ARGN})
  target_include_directories(${game}_core PUBLIC ${dir})
  target_link_libraries(${game}_core PUBLIC PkgConfig::ALLEGRO Threads::Threads m)
  add_executable(${game} main.cpp)
  target_link_libraries(${game} PRIVATE ${game}_core arcade_desktop)
  # --help as the manual page says it: GAME_usage.h, made from dist/GAME.6.
  set(usage ${CMAKE_CURRENT_BINARY_DIR}/${game}_usage.h)
  add_custom_command(
    OUTPUT ${usage}
    COMMAND ${CMAKE_COMMAND} -DMANUAL=${PROJECT_SOURCE_DIR}/dist/${game}.6 -DOUTPUT=${usage}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManualUsage.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${game}.6 ${PROJECT_SOURCE_DIR}/cmake/ManualUsage.cmake
    VERBATIM)
  target_sources(${game} PRIVATE ${usage})
  target_include_directories(${game} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  # In a browser: GAME.js with GAME.wasm and GAME.worker.js, which the pages
  # packaging/web/ makes load; nothing is installed.
  if(EMSCRIPTEN)
    target_link_options(${game} PRIVATE ${ARCADE_WEB_LINK_OPTIONS})
    return()
  endif()
  # The window's icon on X11: dist/GAME.svg drawn as the library's XPM data,
  # in few colours so that an 8-bit display can show it.
  if(NOT WIN32)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/window_icon)
    add_custom_command(
      OUTPUT ${icon}.xpm ${icon}.ppm ${icon}.pgm
      COMMAND ${RSVG_CONVERT} -w ${WINDOW_ICON_SIZE} -h ${WINDOW_ICON_SIZE}
              ${PROJECT_SOURCE_DIR}/dist/${game}.svg -o ${icon}.png
      COMMAND sh -c "pngtopam -quiet -alpha \"$1.png\" > \"$1.pgm\" && pngtopam -quiet \"$1.png\" | pnmquant -quiet ${WINDOW_ICON_COLOURS} > \"$1.ppm\" && ppmtoxpm -quiet -hexonly -name window_icon_xpm -alphamask \"$1.pgm\" \"$1.ppm\" > \"$1.xpm\"" sh ${icon}
      DEPENDS ${PROJECT_SOURCE_DIR}/dist/${game}.svg
      VERBATIM)
    target_sources(${game} PRIVATE ${PROJECT_SOURCE_DIR}/desktop/x11/window_icon_x11.c ${icon}.xpm)
    target_include_directories(${game} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
    arcade_window_icons(${game})
    # The window's title is the menu entry's name.
    file(STRINGS ${PROJECT_SOURCE_DIR}/dist/${game}.desktop title REGEX "^Name=" LIMIT_COUNT 1)
    string(REGEX REPLACE "^Name=" "" title "${title}")
    target_compile_definitions(${game} PRIVATE WINDOW_TITLE="${title}")
  else()
    # A windowed program: no console opens beside the game.
    set_target_properties(${game} PROPERTIES WIN32_EXECUTABLE ON)
    arcade_windows_resources(${game})
  endif()

  install(TARGETS ${game} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  if(NOT WIN32)
    arcade_menu_icons(${game})
    arcade_metainfo(${game})
  endif()

  if(NOT ARCADE_TESTS)
    return()
  endif()
  add_executable(${game}_tests tests/logic_test.cpp tests/draw_test.cpp)
  target_link_libraries(${game}_tests PRIVATE ${game}_core headless_support GTest::gtest_main)
  gtest_discover_tests(${game}_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS unit)

  # --help and --version with no display (tests/command_line_test.sh).
  add_test(NAME ${game}.command_line
           COMMAND ${PROJECT_SOURCE_DIR}/tests/command_line_test.sh $<TARGET_FILE:${game}>
                   ${PROJECT_SOURCE_DIR})
  set_tests_properties(${game}.command_line PROPERTIES LABELS unit)

  add_executable(${game}_window_tests tests/window_test.cpp)
  target_link_libraries(${game}_window_tests PRIVATE x11_support GTest::gtest_main)
  target_compile_definitions(${game}_window_tests PRIVATE GAME_EXE="$<TARGET_FILE:${game}>"
                             GAME_NAME="${game}" ICON_PPM="${icon}.ppm" ICON_PGM="${icon}.pgm"
                             DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/dist/${game}.desktop")
  add_dependencies(${game}_window_tests ${game})
  gtest_discover_tests(${game}_window_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       TEST_FILTER "-Pacing.*" PROPERTIES TIMEOUT 180 LABELS window)
  # Tests of the suite Pacing time what the window shows against the clock:
  # they run alone, so that no other game's busy loop takes their cores.
  gtest_discover_tests(${game}_window_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       TEST_FILTER "Pacing.*" PROPERTIES TIMEOUT 180 LABELS window
                       RUN_SERIAL TRUE)

  add_executable(${game}_soak tests/soak_test.cpp)
  target_link_libraries(${game}_soak PRIVATE ${game}_core headless_support GTest::gtest_main)
  gtest_discover_tests(${game}_soak TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 900 LABELS soak)

  add_executable(${game}_bench bench/bench.cpp)
  target_link_libraries(${game}_bench PRIVATE ${game}_core headless_support benchmark::benchmark)

  # The Windows program under Wine, one test at a time in the one prefix.
  if(ARCADE_WINE_TESTS)
    add_executable(${game}_wine_tests tests/wine_test.cpp)
    target_link_libraries(${game}_wine_tests PRIVATE wine_support GTest::gtest_main)
    target_compile_definitions(${game}_wine_tests PRIVATE
                               GAME_EXE="${ARCADE_WINDOWS_BUILD}/${game}/${game}.exe")
    gtest_discover_tests(${game}_wine_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 LABELS wine RESOURCE_LOCK wine
                                    FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# The window's _NET_WM_ICON: dist/GAME.svg drawn at each size, as PAMs with
# their opacity (kept in the build folder, where the tests compare the
# window's icon with them), turned into C data.
set(WINDOW_ICON_SIZES 16 24 32 48 64)
function(arcade_window_icons game)
  set(pams)
  set(commands)
  foreach(size ${WINDOW_ICON_SIZES})
    set(base ${CMAKE_CURRENT_BINARY_DIR}/net_wm_icon_${size})
    list(APPEND commands
         COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${PROJECT_SOURCE_DIR}/dist/${game}.svg
                 -o ${base}.png
         COMMAND sh -c "pngtopam -quiet -alphapam \"$1.png\" > \"$1.pam\"" sh ${base})
    list(APPEND pams ${base}.pam)
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/net_wm_icon.c)
  add_custom_command(
    OUTPUT ${out} ${pams}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} "-DPAMS=${pams}" -P ${PROJECT_SOURCE_DIR}/cmake/WindowIcons.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/${game}.svg ${PROJECT_SOURCE_DIR}/cmake/WindowIcons.cmake
    VERBATIM)
  target_sources(${game} PRIVATE ${out})
endfunction()

# Menu icons: PNGs rendered from the game's SVG at build time, installed
# beside the SVG in the hicolor theme.
set(ARCADE_ICON_SIZES 16 32 48 64 128 256)
function(arcade_menu_icons game)
  set(svg ${PROJECT_SOURCE_DIR}/dist/${game}.svg)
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
  set(source ${PROJECT_SOURCE_DIR}/dist/${game}.metainfo.xml)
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

# A Windows program's resources (dist/windows/game.rc.in): its icon at 16 to
# 256 pixels rendered from dist/GAME.svg, its version information (name and
# description from the menu entry, version from debian/changelog, copyright
# and licence from LICENSE) and its manifest.
set(ARCADE_WINDOWS_ICON_SIZES 16 24 32 48 64 128 256)
# Sizes stored as PNG inside the .ico, as Windows Vista and later read them;
# the smaller ones stay bitmaps for every reader.
set(ARCADE_WINDOWS_ICON_PNG_SIZES 256)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ARCADE_LICENCE LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ARCADE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?[0-9-]+ " "" ARCADE_AUTHORS "${ARCADE_COPYRIGHT}")
function(arcade_desktop_entry game key out)
  file(STRINGS ${PROJECT_SOURCE_DIR}/dist/${game}.desktop line REGEX "^${key}=" LIMIT_COUNT 1)
  string(REGEX REPLACE "^${key}=" "" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

function(arcade_windows_resources game)
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  set(svg ${PROJECT_SOURCE_DIR}/dist/${game}.svg)
  set(bitmaps)
  set(pngs)
  set(all)
  foreach(size ${ARCADE_WINDOWS_ICON_SIZES})
    set(png ${dir}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
                       DEPENDS ${svg} VERBATIM)
    if(size IN_LIST ARCADE_WINDOWS_ICON_PNG_SIZES)
      list(APPEND pngs -r ${png})
    else()
      list(APPEND bitmaps ${png})
    endif()
    list(APPEND all ${png})
  endforeach()
  set(ICON ${dir}/${game}.ico)
  add_custom_command(OUTPUT ${ICON}
                     COMMAND ${ICOTOOL} -c -o ${ICON} ${bitmaps} ${pngs}
                     DEPENDS ${all} VERBATIM)

  set(GAME ${game})
  arcade_desktop_entry(${game} Name NAME)
  arcade_desktop_entry(${game} Comment COMMENT)
  set(VERSION ${PROJECT_VERSION})
  set(VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
    set(VERSION_DOTTED "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  endif()
  string(REPLACE "." "," VERSION_COMMAS "${VERSION_DOTTED}")
  set(AUTHORS "${ARCADE_AUTHORS}")
  set(COPYRIGHT "${ARCADE_COPYRIGHT}")
  set(LICENCE "${ARCADE_LICENCE}")
  set(MANIFEST ${dir}/${game}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/game.manifest.in ${MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/windows/game.rc.in ${dir}/${game}.rc @ONLY)
  set_source_files_properties(${dir}/${game}.rc PROPERTIES OBJECT_DEPENDS "${ICON};${MANIFEST}")
  target_sources(${game} PRIVATE ${dir}/${game}.rc)
  add_custom_target(${game}_icon DEPENDS ${ICON})
  add_dependencies(${game} ${game}_icon)
endfunction()
