// The System V shared-memory segments a game shows its window through
// (MIT-SHM), and those left behind once it has ended.
#pragma once
#include <vector>

// The System V segments a process has attached (on X11 the game's shared
// image of its window), by id: /proc's maps name them /SYSV..., with the id
// as their inode.
std::vector<int> attachedSegments(int pid);
// Those of `ids` that still exist as `creator` made them, once it has
// ended, and are not marked to go with their last user (the server may
// not have let go of a segment yet): left behind for good.
std::vector<int> leftBehind(const std::vector<int> &ids, int creator);
