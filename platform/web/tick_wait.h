// The wait for a tick in a browser page: the timer shares the page's one
// thread, so the wait gives the page its thread until the next tick is due
// (platform_web.cpp).
#pragma once

void waitForTick();
