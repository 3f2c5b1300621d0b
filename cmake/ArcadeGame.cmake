# arcade_game(GAME SOURCES...) builds one game from its folder:
#   GAME_core   its state, logic and drawing (SOURCES), apart from start-up,
#               so that tests run a tick or draw a frame without a window;
#   GAME        the program: main.cpp on top of GAME_core, installed with its
#               menu entry, icon and manual page from dist/;
# and, with the tests on, from tests/ and bench/:
#   GAME_tests         logic and drawing, headless          (label unit)
#   GAME_window_tests  the program in a real window (Xvfb)  (label window)
#   GAME_soak          an hour of random play                (label soak)
#   GAME_bench         one tick and one frame
# Test names carry the game's name, so `ctest -R GAME` picks them out.
function(arcade_game game)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${game}_core STATIC ${ARGN})
  target_include_directories(${game}_core PUBLIC ${dir})
  target_link_libraries(${game}_core PUBLIC PkgConfig::ALLEGRO Threads::Threads m)
  add_executable(${game} main.cpp)
  target_link_libraries(${game} PRIVATE ${game}_core)
  if(WIN32)
    # A windowed program: no console opens beside the game.
    set_target_properties(${game} PROPERTIES WIN32_EXECUTABLE ON)
  endif()

  install(TARGETS ${game} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/${game}.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  if(NOT ARCADE_TESTS)
    return()
  endif()
  add_executable(${game}_tests tests/logic_test.cpp tests/draw_test.cpp)
  target_link_libraries(${game}_tests PRIVATE ${game}_core test_support GTest::gtest_main)
  gtest_discover_tests(${game}_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS unit)

  add_executable(${game}_window_tests tests/window_test.cpp)
  target_link_libraries(${game}_window_tests PRIVATE test_support GTest::gtest_main)
  target_compile_definitions(${game}_window_tests PRIVATE GAME_EXE="$<TARGET_FILE:${game}>")
  add_dependencies(${game}_window_tests ${game})
  gtest_discover_tests(${game}_window_tests TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 180 LABELS window)

  add_executable(${game}_soak tests/soak_test.cpp)
  target_link_libraries(${game}_soak PRIVATE ${game}_core test_support GTest::gtest_main)
  gtest_discover_tests(${game}_soak TEST_PREFIX ${game}. DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 900 LABELS soak)

  add_executable(${game}_bench bench/bench.cpp)
  target_link_libraries(${game}_bench PRIVATE ${game}_core test_support benchmark::benchmark)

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
