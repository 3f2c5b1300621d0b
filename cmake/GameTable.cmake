# arcade_game_table(GAME OUTPUT): the facts of GAME/GAME.json that the C++
# keeps too (its window size and the boxes of its text), written to the
# header OUTPUT as constants of namespace table, for the test that checks
# the two agree (GAME/tests/table_test.cpp). The table is read again
# whenever it changes.
function(arcade_game_table game output)
  set(path ${PROJECT_SOURCE_DIR}/${game}/${game}.json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(READ ${path} json)
  string(JSON width GET ${json} window width)
  string(JSON height GET ${json} window height)
  string(JSON count LENGTH ${json} text)
  set(boxes)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      set(box)
      foreach(j RANGE 3)
        string(JSON v GET ${json} text ${i} ${j})
        list(APPEND box ${v})
      endforeach()
      list(JOIN box ", " box)
      list(APPEND boxes "{{${box}}}")
    endforeach()
  endif()
  list(JOIN boxes ", " boxes)
  file(CONFIGURE OUTPUT ${output} CONTENT [[
// Made by cmake/GameTable.cmake from @game@/@game@.json: do not edit.
#pragma once
#include <array>

namespace table {
constexpr int WINDOW_W = @width@;
constexpr int WINDOW_H = @height@;
// The game's text, kept clear of the touch controls: [x0, y0, x1, y1],
// corners included, in the game's pixels.
using Box = std::array<int, 4>;
constexpr std::array<Box, @count@> TEXT{{@boxes@}};
}  // namespace table
]] @ONLY)
endfunction()
