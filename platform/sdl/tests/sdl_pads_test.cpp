// The desktops' pad reading headless, on SDL's own virtual controllers:
// several pads read as one, and the test probe's commands as SDL then
// reports the pad.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "pad_state_sdl.h"
#include "virtual_pad.h"

namespace {

// Each test gets a fresh fixture and its own SDL start and stop, so no pad or held button carries
// over from one test to the next.
class SdlPads : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SDL_Init, because SDL decides about its signal handlers while it starts.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        // Handles are closed while the controller subsystem still runs. The lists hold what a test
        // opened, whether through attach() or by pushing a controller itself.
        for (SDL_GameController *c : controllers) SDL_GameControllerClose(c);
        for (SDL_Joystick *j : joysticks) SDL_JoystickClose(j);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_Quit();
    }
    // A pad attached and opened: its joystick, through which it is set.
    SDL_Joystick *attach() {
        const int index = attachVirtualController();
        // EXPECT rather than ASSERT: an ASSERT returns without a value, which a function returning
        // a pointer cannot do. The caller checks for null instead.
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return nullptr;
        SDL_Joystick *j = SDL_JoystickOpen(index);
        SDL_GameController *c = SDL_GameControllerOpen(index);
        EXPECT_NE(j, nullptr);
        EXPECT_NE(c, nullptr);
        joysticks.push_back(j);
        controllers.push_back(c);
        return j;
    }
    // The update comes first because a value set on a virtual joystick reaches the controller's
    // state only then. Without it a test would read the values from before.
    PadState read() {
        SDL_GameControllerUpdate();
        return readControllers(controllers.data(), int(controllers.size()));
    }
    std::vector<SDL_Joystick *> joysticks;
    std::vector<SDL_GameController *> controllers;
};

TEST_F(SdlPads, NoPadIsNotConnected) {
    // With no controllers the loop in readControllers never runs, so this checks PadState's own
    // defaults.
    const PadState s = read();
    EXPECT_FALSE(s.connected);
    for (bool b : s.button) EXPECT_FALSE(b);
    for (float a : s.axis) EXPECT_EQ(a, 0);
}

// Two pads: a button held on either is held; each axis is the one pushed
// further, either way.
struct MergeCase {
    // Each row sets all four inputs, since the rows share two pads and would otherwise inherit the
    // last row's values. In the last row -16384 is about -0.5 and 8000 about 0.24, so the first
    // pad wins by size and keeps its sign.
    const char *name;
    Sint16 firstLeftX, secondLeftX;
    float leftX;
    bool firstA, secondA;
};
const MergeCase MERGES[] = {
    {"second pushes further", 8000, -32767, -1.0f, false, true},
    {"first pushes further", 32767, -16384, 1.0f, true, false},
    {"both at rest", 0, 0, 0.0f, false, false},
    {"both hold A", -16384, 8000, -16384.0f / 32767, true, true},
};

TEST_F(SdlPads, PadsReadAsOne) {
    SDL_Joystick *first = attach(), *second = attach();
    ASSERT_TRUE(first && second);
    for (const MergeCase &c : MERGES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, c.firstLeftX), 0);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, c.secondLeftX), 0);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, c.firstA), 0);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, c.secondA), 0);
        const PadState s = read();
        EXPECT_TRUE(s.connected);
        EXPECT_NEAR(s.axis[int(PadAxis::LeftX)], c.leftX, 1e-4);
        EXPECT_EQ(s.button[int(PadButton::A)], c.firstA || c.secondA);
        EXPECT_FALSE(s.button[int(PadButton::B)]);
    }
}

// The probe's commands, appended to its file, and what SDL then reports.
struct CommandCase {
    // Rows run in order on one pad, so "button dpleft 0" releases what the row before it held. A
    // row that sets no axis reads LeftY, and one that holds no button reads A, which no accepted
    // command touches; a refused command must therefore leave both at rest.
    const char *command;
    bool taken;
    PadAxis axis;  // what the command set, read back
    float value;
    PadButton button;
    bool held;
};
const CommandCase COMMANDS[] = {
    {"axis LEFTX 32767", true, PadAxis::LeftX, 1.0f, PadButton::A, false},
    {"axis righty -32768", true, PadAxis::RightY, -1.0f, PadButton::A, false},
    {"axis lefttrigger 32767", true, PadAxis::LeftTrigger, 1.0f, PadButton::A, false},
    {"axis righttrigger 0", true, PadAxis::RightTrigger, 0.0f, PadButton::A, false},
    {"button start 1", true, PadAxis::LeftY, 0.0f, PadButton::Start, true},
    {"button dpleft 1", true, PadAxis::LeftY, 0.0f, PadButton::DpadLeft, true},
    {"button dpleft 0", true, PadAxis::LeftY, 0.0f, PadButton::DpadLeft, false},
    {"button nothing 1", false, PadAxis::LeftY, 0.0f, PadButton::A, false},
    {"axis", false, PadAxis::LeftY, 0.0f, PadButton::A, false},
    {"spin", false, PadAxis::LeftY, 0.0f, PadButton::A, false},
};

// The file is closed before follow() so that the buffered text has reached it. Only follow() runs
// under the capture, so the result is exactly what the probe said, and empty if it ran no command.
std::string appendAndFollow(const std::string &path, VirtualPad &pad, const std::string &line) {
    FILE *f = fopen(path.c_str(), "a");
    EXPECT_NE(f, nullptr);
    if (!f) return "";
    fputs(line.c_str(), f);
    fclose(f);
    testing::internal::CaptureStdout();
    pad.follow();
    return testing::internal::GetCapturedStdout();
}

TEST_F(SdlPads, TheProbesCommandsDriveItsPad) {
    char path[] = "/tmp/arcade-pad-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Must precede the VirtualPad, whose constructor takes the path from this variable. It also
    // stays set throughout, since probeLine looks it up again for every line it prints.
    ASSERT_EQ(setenv("ARCADE_PROBE_VIRTUAL_PAD", path, 1), 0);
    {
        // The inner block ends the pad's life, and so closes its file, before the file is
        // unlinked.
        VirtualPad pad;
        // Before attach there is no pad to set.
        EXPECT_EQ(appendAndFollow(path, pad, "button a 1\n"),
                  "virtual pad: refused: button a 1\n");
        EXPECT_EQ(appendAndFollow(path, pad, "attach\n"), "virtual pad: attach\n");
        ASSERT_EQ(SDL_NumJoysticks(), 1);
        // The test opens its own controller handle, as the probe holds only the joystick. TearDown
        // closes it.
        controllers.push_back(SDL_GameControllerOpen(0));
        ASSERT_NE(controllers.back(), nullptr);
        // A line whose end is not written yet waits for it.
        EXPECT_EQ(appendAndFollow(path, pad, "button b"), "");
        // The two pieces join in the pad's partial line, and the newline releases them as one
        // command.
        EXPECT_EQ(appendAndFollow(path, pad, " 1\n"), "virtual pad: button b 1\n");
        EXPECT_TRUE(read().button[int(PadButton::B)]);
        for (const CommandCase &c : COMMANDS) {
            SCOPED_TRACE(c.command);
            const std::string said = appendAndFollow(path, pad, std::string(c.command) + "\n");
            EXPECT_EQ(said, std::string("virtual pad: ") + (c.taken ? "" : "refused: ") +
                                c.command + "\n");
            const PadState s = read();
            EXPECT_NEAR(s.axis[int(c.axis)], c.value, 1e-4);
            EXPECT_EQ(s.button[int(c.button)], c.held);
        }
        EXPECT_EQ(appendAndFollow(path, pad, "detach\n"), "virtual pad: detach\n");
        SDL_GameControllerUpdate();
        // The test's handle outlives the unplugging, so it can still be asked whether its pad is
        // there.
        EXPECT_FALSE(SDL_GameControllerGetAttached(controllers.back()));
        EXPECT_EQ(appendAndFollow(path, pad, "detach\n"), "virtual pad: refused: detach\n");
    }
    unsetenv("ARCADE_PROBE_VIRTUAL_PAD");
    unlink(path);
}

}  // namespace
