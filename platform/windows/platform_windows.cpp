// The platform on Windows: no X display to probe, and the console's signals
// do not reach a windowed program; a failed start is also shown in a
// message box, the window opens through GDI where DirectDraw cannot, and
// the millisecond timer is winmm's.
#include "platform.h"

#include <allegro.h>
#include <winalleg.h>
// After <winalleg.h>, which brings <windows.h> in the form that lives with
// <allegro.h> (both declare a BITMAP).
#include <mmsystem.h>

#include <cstdio>
#include <string>

namespace {

std::string programName;

// The system timer's resolution while the game runs, in milliseconds.
const UINT TIMER_RESOLUTION_MS = 1;

// UTF-8 (the reports' encoding) as Windows' UTF-16.
std::wstring wide(const char *text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(n - 1);
    return out;
}

}  // namespace

bool setUpPlatform(const char *program) {
    programName = program;
    return true;
}

int openGameWindow(int w, int h) {
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, 0, 0) == 0) return 0;
    std::string directDraw = allegro_error;
    if (set_gfx_mode(GFX_GDI, w, h, 0, 0) == 0) return 0;
    std::string reasons = "DirectDraw: " + directDraw + "; GDI: " + allegro_error;
    ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, reasons.c_str());
    return -1;
}

void setUpWindow(void (*requestClose)()) { set_close_button_callback(requestClose); }

// On stderr, and in Windows' own message box, where a program started from
// Explorer has no stderr to read (allegro_message shows nothing once the
// library itself has failed to start).
void reportStartFailure(StartFailure what) {
    std::string line = startFailureLine(programName.c_str(), what, allegro_error);
    fputs(line.c_str(), stderr);
    fflush(stderr);
    line.pop_back();  // the newline
    std::wstring title = wide(programName.c_str()), text = wide(line.c_str());
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void endIfSignalled() {}

// Windows' timers tick every 15.6 ms by default: the game's timer and its
// 1 ms rest would run at that grain.
void holdMillisecondTimer() { timeBeginPeriod(TIMER_RESOLUTION_MS); }

void releaseMillisecondTimer() { timeEndPeriod(TIMER_RESOLUTION_MS); }
