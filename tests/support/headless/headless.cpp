#include "headless.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
GFX_DRIVER fakeDriver;  // only its w and h are read, through SCREEN_W/H
TIMER_DRIVER restRecorder;  // only its rest is called, by rest()
std::vector<unsigned> *restLog = nullptr;
std::function<void()> onRest;

void recordRest(unsigned ms, void (*callback)()) {
    (void)callback;
    if (restLog) restLog->push_back(ms);
    if (onRest) onRest();
}

// Runs before the library's own exit handler, so it never shuts down a
// driver that was not opened.
void dropFakeDriver() {
    if (gfx_driver == &fakeDriver) gfx_driver = nullptr;
}
}  // namespace

void startHeadless(int depth) {
    static bool started = false;
    if (!started) {
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) abort();
        atexit(dropFakeDriver);
        started = true;
    }
    set_color_depth(depth);
}

void setScreenSize(int w, int h) {
    if (w == 0 && h == 0) {
        dropFakeDriver();
        return;
    }
    std::memset(&fakeDriver, 0, sizeof fakeDriver);
    fakeDriver.w = w;
    fakeDriver.h = h;
    gfx_driver = &fakeDriver;
}

void stopRecordingRests() {
    if (timer_driver == &restRecorder) timer_driver = nullptr;
    restLog = nullptr;
    onRest = nullptr;
}

void recordRests(std::vector<unsigned> *log, std::function<void()> each) {
    static bool registered = false;
    if (!registered) {
        // Before the library's own exit handler, which would shut the
        // recorder down as a timer.
        atexit([] {
            if (timer_driver == &restRecorder) timer_driver = nullptr;
        });
        registered = true;
    }
    std::memset(&restRecorder, 0, sizeof restRecorder);
    restRecorder.rest = recordRest;
    restLog = log;
    onRest = std::move(each);
    timer_driver = &restRecorder;
}

void releaseInput() {
    for (int i = 0; i < KEY_MAX; i++) key[i] = 0;
    mouse_x = 0;
    mouse_y = 0;
    mouse_b = 0;
}

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb pixelAt(BITMAP *bmp, int x, int y) {
    int c = getpixel(bmp, x, y);
    return {getr_depth(bitmap_color_depth(bmp), c), getg_depth(bitmap_color_depth(bmp), c),
            getb_depth(bitmap_color_depth(bmp), c)};
}
