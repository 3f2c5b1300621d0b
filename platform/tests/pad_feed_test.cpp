// A pad's reading made into keys, the pointer and the left button, headless.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "headless.h"
#include "pad_feed.h"

namespace {

// A mapping with a bit of every kind: keys from buttons, a trigger and a
// stick's ways, the left button, and an aim.
constexpr PadBinding BINDINGS[] = {
    {PadControl::LeftStickUp, KEY_W},     {PadControl::DpadUp, KEY_W},
    {PadControl::LeftStickDown, KEY_S},   {PadControl::LeftStickRight, KEY_D},
    {PadControl::RightTrigger, KEY_SPACE}, {PadControl::A, PAD_LEFT_BUTTON},
    {PadControl::Start, KEY_ESC},
};
// The binding count is taken from the array, so a row added to BINDINGS reaches every test here.
// The last two numbers show in the aim tests: 150 is the distance in pixels from the player under
// PadAim::Around, 400 the pointer's speed in pixels per second under PadAim::Steered.
PadMapping mapping(PadAim aim, PadStick stick = PadStick::Right) {
    return {BINDINGS, int(sizeof BINDINGS / sizeof *BINDINGS), {aim, stick, 150, 400}};
}

PadState connected() {
    PadState s;
    s.connected = true;
    return s;
}

// Axes left out of the list keep the value connected() gives them. On the Y axes a negative value
// is up.
PadState withAxes(std::initializer_list<std::pair<PadAxis, float>> axes) {
    PadState s = connected();
    for (auto [axis, value] : axes) s.axis[int(axis)] = value;
    return s;
}

struct KeysCase {
    const char *what;
    PadState state;
    // Refers to an array that lives as long as the table the case is written in. Copying a case
    // does not copy its keys, so no copy may outlive that table.
    std::initializer_list<int> keys;
    bool leftButton;
};

TEST(PadAsk, PressesGiveTheirKeysAndTheLeftButton) {
    PadState a = connected();
    a.button[int(PadButton::A)] = true;
    PadState upAndStart = connected();
    upAndStart.button[int(PadButton::DpadUp)] = true;
    upAndStart.button[int(PadButton::Start)] = true;
    // Copied with its buttons still down, so only the missing connection can explain that no key
    // is asked for.
    PadState unplugged = upAndStart;
    unplugged.connected = false;
    const KeysCase cases[] = {
        {"nothing held", connected(), {}, false},
        {"A", a, {}, true},
        {"d-pad up and Start", upAndStart, {KEY_W, KEY_ESC}, false},
        {"no pad, whatever its buttons say", unplugged, {}, false},
        {"trigger short of half-way", withAxes({{PadAxis::RightTrigger, 0.45f}}), {}, false},
        {"trigger past half-way", withAxes({{PadAxis::RightTrigger, 0.55f}}), {KEY_SPACE}, false},
        {"stick barely up", withAxes({{PadAxis::LeftY, -0.45f}}), {}, false},
        {"stick up", withAxes({{PadAxis::LeftY, -0.55f}}), {KEY_W}, false},
        {"stick down and right", withAxes({{PadAxis::LeftX, 0.7f}, {PadAxis::LeftY, 0.7f}}),
         {KEY_S, KEY_D}, false},
        {"the other stick up", withAxes({{PadAxis::RightY, -1}}), {}, false},
    };
    // With no aim the mapping may never place the pointer, whatever the sticks do; the loop checks
    // this for every case. The player, pointer and time arguments can then all be 0.
    const PadMapping m = mapping(PadAim::None);
    for (const KeysCase &c : cases) {
        SCOPED_TRACE(c.what);
        const PadAsk ask = padAsk(m, c.state, 0, 0, 0, 0, 0);
        // Goes through the whole key range and not just the wanted keys, so a key asked for by
        // mistake fails too.
        for (int k = 0; k < KEY_MAX; k++) {
            bool wanted = false;
            for (int key : c.keys) wanted = wanted || key == k;
            EXPECT_EQ(ask.key[k], wanted) << "key " << k;
        }
        EXPECT_EQ(ask.leftButton, c.leftButton);
        EXPECT_FALSE(ask.placePointer);
    }
}

struct AimCase {
    const char *what;
    PadStick stick;
    PadState state;
    bool placed;
    // Read only when `placed` is true; the other cases fill them with 0.
    int x, y;
};

// The pointer lands 150 px from the player at (400, 300), however hard the stick is pushed. Full
// right gives 400 + 150 = 550. On the diagonal each axis gets 150 / √2, about 106, so (294, 406).
// With PadStick::Either the left stick's 0.9 beats the right one's 0.5, and the weaker push adds
// nothing: y stays 300.
TEST(PadAsk, AnAimPlacesThePointerAroundThePlayerInTheStickDirection) {
    const AimCase cases[] = {
        {"right stick full right", PadStick::Right, withAxes({{PadAxis::RightX, 1}}), true, 550,
         300},
        {"half up: only the way counts", PadStick::Right, withAxes({{PadAxis::RightY, -0.5f}}),
         true, 400, 150},
        {"diagonal", PadStick::Right, withAxes({{PadAxis::RightX, -0.6f}, {PadAxis::RightY, 0.6f}}),
         true, 400 - 106, 300 + 106},
        {"inside the dead zone", PadStick::Right,
         withAxes({{PadAxis::RightX, 0.15f}, {PadAxis::RightY, 0.15f}}), false, 0, 0},
        {"the left stick, not the aiming one", PadStick::Right, withAxes({{PadAxis::LeftX, 1}}),
         false, 0, 0},
        {"either: the one pushed further", PadStick::Either,
         withAxes({{PadAxis::LeftX, 0.9f}, {PadAxis::RightY, 0.5f}}), true, 550, 300},
    };
    for (const AimCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The pointer starts at (10, 10), far from every expected place, so a result that depended
        // on its old position would show.
        const PadAsk ask = padAsk(mapping(PadAim::Around, c.stick), c.state, 400, 300, 10, 10, 0.1);
        EXPECT_EQ(ask.placePointer, c.placed);
        if (!c.placed) continue;
        EXPECT_EQ(ask.x, c.x);
        EXPECT_EQ(ask.y, c.y);
    }
}

TEST(PadAsk, ASteeredPointerMovesAsFarAsTheStickIsPushed) {
    const PadMapping m = mapping(PadAim::Steered);
    // Full right for half a second at 400 px/s; a push at the dead zone's
    // edge does not move it.
    PadAsk full = padAsk(m, withAxes({{PadAxis::RightX, 1}}), 0, 0, 100, 100, 0.5);
    // 100 + 400 px/s × 0.5 s = 300 across; the stick's Y axis is at rest, so y stays 100.
    EXPECT_TRUE(full.placePointer);
    EXPECT_EQ(full.x, 300);
    EXPECT_EQ(full.y, 100);
    // Only the position is checked here, not whether the ask places the pointer: placing it where
    // it already is would do as well.
    PadAsk edge = padAsk(m, withAxes({{PadAxis::RightY, PAD_DEAD_ZONE}}), 0, 0, 100, 100, 0.5);
    EXPECT_EQ(edge.x, 100);
    EXPECT_EQ(edge.y, 100);
}

// PadFeed writes to the library's global `key` and `mouse_b`, which outlive a test. Input is
// therefore released before and after each one, so that a key left down cannot decide the next.
// The mapping is a member and so outlives the feed each test makes from it.
class PadFeedTest : public testing::Test {
protected:
    void SetUp() override {
        startHeadless();
        releaseInput();
    }
    void TearDown() override { releaseInput(); }
    const PadMapping m = mapping(PadAim::None);
};

TEST_F(PadFeedTest, AKeyGoesDownWithItsPressAndUpWithItsRelease) {
    PadFeed feed(m);
    PadState start = connected();
    start.button[int(PadButton::Start)] = true;
    feed.feed(start, 0, 0, 0);
    EXPECT_TRUE(key[KEY_ESC]);
    // The pad is still connected but holds nothing: the key must come up from the change between
    // two readings, without letGo().
    feed.feed(connected(), 0, 0, 0);
    EXPECT_FALSE(key[KEY_ESC]);
}

TEST_F(PadFeedTest, LetsGoOnlyOfWhatThePadPutDown) {
    PadFeed feed(m);
    // Set before the first reading, so the feed finds W already down when the d-pad asks for it as
    // well. Only Escape is then the pad's own to release.
    key[KEY_W] = 1;  // held on the keyboard
    PadState s = connected();
    s.button[int(PadButton::DpadUp)] = true;
    s.button[int(PadButton::Start)] = true;
    feed.feed(s, 0, 0, 0);
    feed.letGo();
    EXPECT_TRUE(key[KEY_W]) << "a key the keyboard holds";
    EXPECT_FALSE(key[KEY_ESC]) << "a key the pad held";
}

TEST_F(PadFeedTest, HoldsTheLeftButtonWhileAskedAndLetsGoOnUnplugging) {
    PadFeed feed(m);
    PadState a = connected();
    a.button[int(PadButton::A)] = true;
    feed.feed(a, 0, 0, 0);
    EXPECT_EQ(mouse_b, 1);
    feed.feed(a, 0, 0, 0);
    EXPECT_EQ(mouse_b, 1) << "held over readings";
    // A stays pressed in this reading, so the release can come only from the lost connection.
    PadState unplugged = a;
    unplugged.connected = false;
    feed.feed(unplugged, 0, 0, 0);
    EXPECT_EQ(mouse_b, 0);
    // Presses the button again, so that letGo() has something to release; after the unplugging
    // `mouse_b` is already 0.
    feed.feed(a, 0, 0, 0);
    feed.letGo();
    EXPECT_EQ(mouse_b, 0);
}

}  // namespace
