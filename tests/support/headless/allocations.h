// Every allocation through the global operator new, counted, so that a test
// can tell that a step allocates nothing, or that every object taken out of
// a game is released. A test program that calls any of these gets this
// operator new and delete for the whole program (each block carries its
// size in front).
#pragma once

// Allocations made since the program started.
long allocationsMade();
// Allocations not yet freed, and the bytes they hold.
long liveAllocations();
long liveBytes();
