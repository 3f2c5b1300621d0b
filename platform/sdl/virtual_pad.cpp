// The test probe's virtual game controller (virtual_pad.h).
#include "virtual_pad.h"

#include "test_probes.h"

#include <cstdio>
#include <cstring>

namespace {

// The standard layout's every button and axis, in SDL's order, so that
// SDL maps the joystick as a game controller one to one.
const int VIRTUAL_BUTTONS = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
const int VIRTUAL_AXES = SDL_CONTROLLER_AXIS_MAX;
const char *const VIRTUAL_NAME = "arcade test pad";
// Bytes taken from the file at a time.
const size_t READ_SIZE = 256;
// A command: its word, a name and a value ("axis LEFTX 32767"), each word
// at most COMMAND_SIZE - 1 bytes.
const int COMMAND_SIZE = 32;
const char *const COMMAND_FORMAT = "%31s %31s %ld";
const int COMMAND_WORDS = 3;

bool isTrigger(int axis) {
    return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

// A trigger's 0..32767 as the joystick's own axis, whose whole range
// (-32768..32767) SDL maps onto the trigger's.
Sint16 rawAxis(int axis, long value) {
    if (isTrigger(axis)) value = 2 * value - SDL_JOYSTICK_AXIS_MAX;
    if (value < SDL_JOYSTICK_AXIS_MIN) value = SDL_JOYSTICK_AXIS_MIN;
    if (value > SDL_JOYSTICK_AXIS_MAX) value = SDL_JOYSTICK_AXIS_MAX;
    return Sint16(value);
}

}  // namespace

VirtualPad::VirtualPad() : path(probeValue(Probe::VirtualPad)) {}

VirtualPad::~VirtualPad() {
    if (file) fclose(file);
}

void VirtualPad::follow() {
    if (path.empty()) return;
    if (!file) file = fopen(path.c_str(), "rb");
    if (!file) return;
    // At the end of what is written so far: clear it and read on. Windows'
    // C library also marks the end on the descriptor, which only a seek
    // clears: a seek to where it is.
    clearerr(file);
    fseek(file, 0, SEEK_CUR);
    char chunk[READ_SIZE];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) partial.append(chunk, n);
    size_t end;
    while ((end = partial.find('\n')) != std::string::npos) {
        std::string line = partial.substr(0, end);
        partial.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) run(line);
    }
}

void VirtualPad::run(const std::string &line) {
    // sscanf, not a string stream: the streams' locale code would weigh on
    // every Windows program for a test's sake.
    char command[COMMAND_SIZE] = "", name[COMMAND_SIZE] = "";
    long value = 0;
    const int words = std::sscanf(line.c_str(), COMMAND_FORMAT, command, name, &value);
    const bool named = words == COMMAND_WORDS;
    bool done = false;
    if (std::strcmp(command, "attach") == 0) {
        done = attach();
    } else if (std::strcmp(command, "detach") == 0) {
        done = joystick != nullptr;
        detach();
    } else if (std::strcmp(command, "axis") == 0 && joystick && named) {
        const int axis = SDL_GameControllerGetAxisFromString(name);
        done = axis != SDL_CONTROLLER_AXIS_INVALID &&
               SDL_JoystickSetVirtualAxis(joystick, axis, rawAxis(axis, value)) == 0;
    } else if (std::strcmp(command, "button") == 0 && joystick && named) {
        const int button = SDL_GameControllerGetButtonFromString(name);
        done = button != SDL_CONTROLLER_BUTTON_INVALID &&
               SDL_JoystickSetVirtualButton(joystick, button, value ? SDL_PRESSED : SDL_RELEASED) ==
                   0;
    }
    const std::string said = std::string("virtual pad: ") + (done ? "" : "refused: ") + line;
    probeLine(Probe::VirtualPad, said.c_str());
}

int attachVirtualController() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = VIRTUAL_AXES;
    desc.nbuttons = VIRTUAL_BUTTONS;
    desc.name = VIRTUAL_NAME;
    return SDL_JoystickAttachVirtualEx(&desc);
}

bool VirtualPad::attach() {
    if (joystick) return false;
    const int index = attachVirtualController();
    if (index < 0) return false;
    // Its own handle, through which its values are set.
    joystick = SDL_JoystickOpen(index);
    if (!joystick) {
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    id = SDL_JoystickInstanceID(joystick);
    // The triggers at rest.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                               rawAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                               rawAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
    return true;
}

void VirtualPad::detach() {
    if (!joystick) return;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    id = -1;
}

void VirtualPad::tellFocus(bool focused) {
    if (int(focused) == focusTold) return;
    focusTold = focused;
    probeLine(Probe::VirtualPad, focused ? "virtual pad focus: in" : "virtual pad focus: out");
}
