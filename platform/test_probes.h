// Test probes: what a program does only for a test that asks for it by
// setting the probe's variable (ARCADE_PROBE_...) in the program's
// environment. With none set a program does nothing more. Every probe of the
// C++ code is one of these, and only tests set their variables.
#pragma once

enum class Probe {
    // ARCADE_PROBE_MILLISECOND_TIMER: each hold and release of the
    // millisecond timer as a line on stdout, so that a test sees the timer
    // released on every way out (ESC, a close, a signal), as Windows needs.
    MillisecondTimer,
    // ARCADE_PROBE_VIRTUAL_PAD=PATH: a game controller that the test
    // drives through the file PATH (platform/sdl/virtual_pad.h), read by the
    // desktops' pad reader beside any real pad.
    VirtualPad,
};

// Whether the test set `probe`'s variable.
bool probeOn(Probe probe);

// The value the test gave `probe`'s variable, "" when it set none.
const char *probeValue(Probe probe);

// When `probe` is on, `line` and a newline on stdout, written at once: an
// end by a signal flushes no buffer.
void probeLine(Probe probe, const char *line);
