// A game's menu entry (data/GAME.desktop), read.
#pragma once
#include <string>

// The Name of a desktop entry's main group, or "" when it has none.
std::string entryName(const std::string &path);
