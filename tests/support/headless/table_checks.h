// A game's table (GAME/GAME.json, read by cmake/GameTable.cmake into
// GAME_table.h as namespace table) against the constants the game keeps,
// for each game's tests/table_test.cpp.
#pragma once
#include <allegro.h>
#include <gtest/gtest.h>

#include <array>

// The box a line of text takes where the library's font draws it at
// (x, y): [x0, y0, x1, y1], corners included, as the table gives boxes.
inline std::array<int, 4> textBox(int x, int y, const char *text) {
    return {x, y, x + text_length(font, text) - 1, y + text_height(font) - 1};
}

// The window the game opens is the table's (the page's canvas, the layout
// of the touch controls).
#define TABLE_WINDOW_TEST()                        \
    TEST(Table, Window) {                          \
        EXPECT_EQ(table::WINDOW_W, WINDOW_W);      \
        EXPECT_EQ(table::WINDOW_H, WINDOW_H);      \
    }
