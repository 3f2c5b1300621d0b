// Pads on the desktops, through SDL's game controllers (pads.h): only SDL's
// controller subsystem, without its video or audio, read on the game's own
// thread. Pads plugged in or out mid-game come and go through SDL's device
// events; all the open ones are read together as one.
#include "pads.h"

#include "pad_state_sdl.h"
#include "test_probes.h"
#include "virtual_pad.h"
#include "window_focus.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const Clock::duration READING_PERIOD =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / PAD_READS_PER_SECOND;
// The most time a reading stands for: after a long wait without readings
// (a game paused between rounds) a steered pointer moves on from where it
// is, not by all that time at once.
const double LONGEST_READING_SECONDS = 0.1;
// Device events taken at a time.
const int EVENTS_AT_ONCE = 8;

struct Reader {
    explicit Reader(const PadMapping &mapping) : feed(mapping) {}
    PadFeed feed;
    std::vector<SDL_GameController *> pads;
    Clock::time_point last;
    Clock::time_point due;
    // The test probe's pad, when the test asks for one.
    std::unique_ptr<VirtualPad> virtualPad;
};
Reader *reader = nullptr;

void openPad(int deviceIndex) {
    SDL_GameController *pad = SDL_GameControllerOpen(deviceIndex);
    if (pad) reader->pads.push_back(pad);
}

void closePad(SDL_JoystickID id) {
    auto &pads = reader->pads;
    for (auto it = pads.begin(); it != pads.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
        SDL_GameControllerClose(*it);
        pads.erase(it);
        return;
    }
}

// Pads plugged in (and, at the start, those already there) and out.
void takeDeviceEvents() {
    SDL_Event events[EVENTS_AT_ONCE];
    int n;
    while ((n = SDL_PeepEvents(events, EVENTS_AT_ONCE, SDL_GETEVENT, SDL_FIRSTEVENT,
                               SDL_LASTEVENT)) > 0) {
        for (int i = 0; i < n; i++) {
            if (events[i].type == SDL_CONTROLLERDEVICEADDED) openPad(events[i].cdevice.which);
            if (events[i].type == SDL_CONTROLLERDEVICEREMOVED) closePad(events[i].cdevice.which);
        }
    }
}

// Only the device events are queued: the state is read as it is.
void ignoreInputEvents() {
    const Uint32 ignored[] = {
        SDL_JOYAXISMOTION, SDL_JOYBALLMOTION, SDL_JOYHATMOTION, SDL_JOYBUTTONDOWN,
        SDL_JOYBUTTONUP, SDL_JOYBATTERYUPDATED, SDL_CONTROLLERAXISMOTION,
        SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, SDL_CONTROLLERTOUCHPADDOWN,
        SDL_CONTROLLERTOUCHPADMOTION, SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE,
    };
    for (Uint32 type : ignored) SDL_EventState(type, SDL_IGNORE);
}

}  // namespace

void startPads(const PadMapping &mapping) {
    if (reader) return;
    // The game's own handlers take the end signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) return;
    ignoreInputEvents();
    reader = new Reader(mapping);
    if (probeOn(Probe::VirtualPad)) reader->virtualPad.reset(new VirtualPad);
    watchWindowFocus();
    reader->last = Clock::now();
    reader->due = reader->last;
}

void readPads(int aroundX, int aroundY) {
    if (!reader) return;
    const Clock::time_point t = Clock::now();
    if (t < reader->due) return;
    reader->due = t + READING_PERIOD;
    const double seconds =
        std::min(LONGEST_READING_SECONDS, std::chrono::duration<double>(t - reader->last).count());
    reader->last = t;

    if (reader->virtualPad) reader->virtualPad->follow();
    SDL_GameControllerUpdate();
    takeDeviceEvents();
    const bool focused = windowHasFocus();
    if (reader->virtualPad) reader->virtualPad->tellFocus(focused);
    if (!focused)
        reader->feed.letGo();
    else
        reader->feed.feed(readControllers(reader->pads.data(), int(reader->pads.size())), aroundX,
                          aroundY, seconds);
}

void stopPads() {
    if (!reader) return;
    reader->feed.letGo();
    stopWatchingWindowFocus();
    for (SDL_GameController *pad : reader->pads) SDL_GameControllerClose(pad);
    if (reader->virtualPad) reader->virtualPad->detach();
    delete reader;
    reader = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_Quit();
}
