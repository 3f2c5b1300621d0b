# arcade_game_table(GAME OUTPUT): the facts of GAME/GAME.json that the C++
# needs (its pad mapping) or keeps too (its window size and the boxes of its
# text, for the test that checks the two agree, GAME/tests/table_test.cpp),
# written to the header OUTPUT as constants of namespace table. The table is
# read again whenever it changes.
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
  arcade_pad_mapping(${json} pad_bindings pad_pointer)
  file(CONFIGURE OUTPUT ${output} CONTENT [[
// Made by cmake/GameTable.cmake from @game@/@game@.json: do not edit.
#pragma once
#include <array>

#include "pad_feed.h"

namespace table {
constexpr int WINDOW_W = @width@;
constexpr int WINDOW_H = @height@;
// The game's text, kept clear of the touch controls: [x0, y0, x1, y1],
// corners included, in the game's pixels.
using Box = std::array<int, 4>;
constexpr std::array<Box, @count@> TEXT{{@boxes@}};
// What a pad gives the game (pad_feed.h).
constexpr PadBinding PAD_BINDINGS[] = {@pad_bindings@};
constexpr PadMapping PAD{PAD_BINDINGS, int(sizeof PAD_BINDINGS / sizeof *PAD_BINDINGS),
                         @pad_pointer@};
}  // namespace table
]] @ONLY)
endfunction()

# snake_case to CamelCase: a pad control's name in the table to PadControl's.
function(arcade_camel name out)
  string(REPLACE "_" ";" words ${name})
  set(camel)
  foreach(w ${words})
    string(SUBSTRING ${w} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${w} 1 -1 rest)
    string(APPEND camel ${first}${rest})
  endforeach()
  set(${out} ${camel} PARENT_SCOPE)
endfunction()

# A key as the table names it (KeyboardEvent.code, or left_button) to the
# library's KEY_*, or PAD_LEFT_BUTTON.
function(arcade_pad_target key out)
  if(key STREQUAL "left_button")
    set(target PAD_LEFT_BUTTON)
  elseif(key MATCHES "^Key([A-Z])$")
    set(target KEY_${CMAKE_MATCH_1})
  elseif(key MATCHES "^Arrow(Up|Down|Left|Right)$")
    string(TOUPPER ${CMAKE_MATCH_1} way)
    set(target KEY_${way})
  elseif(key STREQUAL "Space")
    set(target KEY_SPACE)
  elseif(key STREQUAL "Escape")
    set(target KEY_ESC)
  else()
    message(FATAL_ERROR "gamepad: no key of the library for \"${key}\"")
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

# The table's "gamepad": each press as PadBinding initialisers, and its
# pointer as a PadPointer's.
function(arcade_pad_mapping json bindings_out pointer_out)
  string(JSON presses LENGTH ${json} gamepad press)
  set(bindings)
  math(EXPR last "${presses} - 1")
  foreach(i RANGE ${last})
    string(JSON key GET ${json} gamepad press ${i} key)
    arcade_pad_target(${key} target)
    string(JSON pads LENGTH ${json} gamepad press ${i} pad)
    math(EXPR plast "${pads} - 1")
    foreach(j RANGE ${plast})
      string(JSON control GET ${json} gamepad press ${i} pad ${j})
      arcade_camel(${control} control)
      list(APPEND bindings "{PadControl::${control}, ${target}}")
    endforeach()
  endforeach()
  list(JOIN bindings ", " bindings)
  string(JSON aim GET ${json} gamepad pointer aim)
  arcade_camel(${aim} aim)
  string(JSON stick ERROR_VARIABLE none GET ${json} gamepad pointer stick)
  if(none)
    set(stick left)
  endif()
  arcade_camel(${stick} stick)
  string(JSON reach ERROR_VARIABLE none GET ${json} gamepad pointer reach)
  if(none)
    set(reach 0)
  endif()
  string(JSON speed ERROR_VARIABLE none GET ${json} gamepad pointer speed)
  if(none)
    set(speed 0)
  endif()
  set(${bindings_out} "${bindings}" PARENT_SCOPE)
  set(${pointer_out} "{PadAim::${aim}, PadStick::${stick}, ${reach}, ${speed}}" PARENT_SCOPE)
endfunction()
