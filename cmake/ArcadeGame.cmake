# arcade_game(GAME SOURCES...) builds one game from its folder:
#   GAME_core   its state, logic and drawing (SOURCES), apart from start-up,
#               so that tests run a tick or draw a frame without a window;
#   GAME        the program: main.cpp on top of GAME_core, installed with its
#               menu entry, icons, AppStream metadata and manual page from
#               data/;
# and, with the tests on, from tests/ and bench/:
#   GAME_tests         logic and drawing, headless, and the game's table
#                      (GAME.json) against its constants     (label unit)
#   GAME.command_line  --help and --version, no display     (label unit)
#   GAME_window_tests  the program in a real window (Xvfb)  (label window;
#                      its suite Pacing runs alone)
#   GAME_soak          an hour of random play                (label soak)
#   GAME_bench         one tick and one frame
# Test names carry the game's name, so `ctest -R GAME` picks them out.
# What a program needs on its platform (its icons, resources, link options
# and install) is in cmake/platform/PLATFORM.cmake: arcade_platform_program.
# The desktop's icons are rendered from data/GAME.svg at build time, and so
# is each Windows program's .ico.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/GameTable.cmake)

function(arcade_game game)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${game}_core STATIC ${ARGN})
  target_include_directories(${game}_core PUBLIC ${dir})
  # Its loop reads the pads (pads.h).
  target_link_libraries(${game}_core PUBLIC PkgConfig::ALLEGRO Threads::Threads m arcade_platform)
  add_executable(${game} main.cpp)
  target_link_libraries(${game} PRIVATE ${game}_core arcade_platform)
  # The name the program gives itself: its window class, its failure lines.
  target_compile_definitions(${game} PRIVATE GAME_NAME="${game}")
  # --help as the manual page says it: GAME_usage.h, made from data/GAME.6.
  set(usage ${CMAKE_CURRENT_BINARY_DIR}/${game}_usage.h)
  add_custom_command(
    OUTPUT ${usage}
    COMMAND ${CMAKE_COMMAND} -DMANUAL=${PROJECT_SOURCE_DIR}/data/${game}.6 -DOUTPUT=${usage}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManualUsage.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${game}.6 ${PROJECT_SOURCE_DIR}/cmake/ManualUsage.cmake
    VERBATIM)
  target_sources(${game} PRIVATE ${usage})
  target_include_directories(${game} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  # The game's table as constants: its pad mapping, and for the tests the
  # facts the C++ keeps too.
  arcade_game_table(${game} ${CMAKE_CURRENT_BINARY_DIR}/${game}_table.h)
  arcade_platform_program(${game})

  if(NOT ARCADE_TESTS)
    return()
  endif()
  add_executable(${game}_tests tests/logic_test.cpp tests/draw_test.cpp tests/table_test.cpp)
  target_link_libraries(${game}_tests PRIVATE ${game}_core headless_support GTest::gtest_main)
  target_include_directories(${game}_tests PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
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
                             GAME_NAME="${game}" ICON_PPM="${CMAKE_CURRENT_BINARY_DIR}/window_icon.ppm"
                             ICON_PGM="${CMAKE_CURRENT_BINARY_DIR}/window_icon.pgm"
                             DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/data/${game}.desktop")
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

# The program, its menu entry, its SVG icon and its manual page installed
# (Linux and Windows).
function(arcade_install_program game)
  install(TARGETS ${game} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/${game}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${game}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${game}.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endfunction()
