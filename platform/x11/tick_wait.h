// The wait for a tick on X11: the library's timer counts the ticks on a
// thread of its own, so there is nothing to wait for; a loop calling this
// is a busy poll.
#pragma once

inline void waitForTick() {}
