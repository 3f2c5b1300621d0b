// A test probe (Probe::VirtualPad, test_probes.h): a game controller that
// only a test drives. With ARCADE_PROBE_VIRTUAL_PAD set to a file's path,
// the pad reader follows that file as the test appends lines to it, one
// command a line:
//   attach                  plugs the pad in (SDL's virtual joystick)
//   detach                  unplugs it
//   axis NAME VALUE         sets an axis: leftx, lefty, rightx, righty
//                           (-32768..32767, right and down positive),
//                           lefttrigger, righttrigger (0..32767)
//   button NAME 0|1         lets go of or holds a button: a, b, x, y, back,
//                           guide, start, leftstick, rightstick,
//                           leftshoulder, rightshoulder, dpup, dpdown,
//                           dpleft, dpright
// Names are SDL's, in any case. Each command it took is said on stdout as
// "virtual pad: COMMAND", one it could not take as "virtual pad: refused:
// COMMAND". The file is read without waiting, and may appear after the
// start. Whether the pads play the window is said as it changes, from the
// first reading on: "virtual pad focus: in" or "virtual pad focus: out".
#pragma once

#include <SDL.h>

#include <cstdio>
#include <string>

// SDL's virtual joystick in the standard layout, which SDL maps as a game
// controller one to one, attached: its device index, or -1.
int attachVirtualController();

class VirtualPad {
public:
    // Follows the file the probe's variable names; does nothing when the
    // probe is off.
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;
    // Carries out the commands appended since the last call; call before
    // the joysticks' update, which takes the values set.
    void follow();
    // Unplugs the pad; call before SDL quits.
    void detach();
    // Says whether the window has the focus, when that changed.
    void tellFocus(bool focused);

private:
    void run(const std::string &line);
    bool attach();
    std::string path;
    FILE *file = nullptr;
    std::string partial;  // a line whose end is not written yet
    SDL_Joystick *joystick = nullptr;
    SDL_JoystickID id = -1;
    int focusTold = -1;
};
