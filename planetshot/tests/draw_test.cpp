// Drawing of planetshot on memory bitmaps, read back pixel by pixel.
#include <gtest/gtest.h>

#include "headless.h"
#include "planetshot.h"
#include "image.h"

namespace {

const Rgb WHITE{255, 255, 255};
const Rgb RED{255, 0, 0};
const Rgb BLACK{0, 0, 0};
const Rgb YELLOW{255, 255, 0};
const Rgb PLANET_BLUE{0, 0, 200};
const Rgb HIGHLIGHT{20, 20, 230};
const Rgb SHOT_CORE{255, 255, 127};
const Rgb MAGENTA{255, 0, 255};
const Rgb CLOCK_GREEN{0, 200, 0};

// A backdrop that no object uses, so that untouched pixels show.
const Rgb BACKDROP{0, 96, 48};

class Draw : public ::testing::Test {
protected:
    void SetUp() override { useDepth(32); }
    void TearDown() override {
        unloadGame();
        destroy_bitmap(buffer);
        buffer = nullptr;
        releaseInput();
    }
    void useDepth(int depth) {
        startHeadless(depth);
        if (depth == 8) select_palette(default_palette);
        if (buffer) destroy_bitmap(buffer);
        buffer = create_bitmap(WINDOW_W, WINDOW_H);
        clear_to_color(buffer, makecol(BACKDROP.r, BACKDROP.g, BACKDROP.b));
    }
    Rgb at(int x, int y) { return pixelAt(buffer, x, y); }
};

TEST_F(Draw, TargetRingsAreTwoPixelsWideWhiteOutsideOnAnOpaqueBlackSquare) {
    struct Case {
        int r;
        std::vector<Rgb> fromCentre; // colours at distance 0 .. r along +x
    } cases[] = {
        {10, {WHITE, WHITE, WHITE, RED, RED, WHITE, WHITE, RED, RED, WHITE, WHITE}},
        {5, {WHITE, WHITE, RED, RED, WHITE, WHITE}},
        {1, {WHITE, WHITE}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.r);
        clear_to_color(buffer, makecol(BACKDROP.r, BACKDROP.g, BACKDROP.b));
        Target t(100.9f, 200.6f, c.r); // drawn at the truncated centre (100, 200)
        t.draw();
        ASSERT_EQ(t.image->w, 2 * c.r + 1);
        for (int d = 0; d <= c.r; d++) {
            EXPECT_EQ(at(100 + d, 200), c.fromCentre[d]) << "distance " << d;
            EXPECT_EQ(at(100, 200 - d), c.fromCentre[d]) << "distance " << d;
        }
        // The square's corners are black and cover the backdrop; outside
        // it the backdrop shows.
        EXPECT_EQ(at(100 - c.r, 200 - c.r), BLACK);
        EXPECT_EQ(at(100 + c.r, 200 + c.r), BLACK);
        EXPECT_EQ(at(100 - c.r - 1, 200), BACKDROP);
        EXPECT_EQ(at(100 + c.r + 1, 200), BACKDROP);
    }
}

TEST_F(Draw, PlanetIsABlueDiscWithAHighlightUpAndLeft) {
    for (int r : {30, 60}) {
        SCOPED_TRACE(r);
        clear_to_color(buffer, makecol(BACKDROP.r, BACKDROP.g, BACKDROP.b));
        Planet p(300.7f, 250.9f, r); // truncated to (300, 250)
        p.draw();
        int hr = r - 8;
        EXPECT_EQ(at(300 + r, 250), PLANET_BLUE);
        EXPECT_EQ(at(300 + r + 1, 250), BACKDROP);
        EXPECT_EQ(at(300, 250 + r), PLANET_BLUE);
        EXPECT_EQ(at(296, 246), HIGHLIGHT);
        EXPECT_EQ(at(296 + hr, 246), HIGHLIGHT);
        EXPECT_EQ(at(296 + hr + 1, 246), PLANET_BLUE);
        EXPECT_EQ(at(296, 246 - hr), HIGHLIGHT);
        EXPECT_EQ(at(296, 246 - hr - 1), PLANET_BLUE);
    }
}

TEST_F(Draw, ShotIsAYellowDotWithAPaleCoreAndAWhiteCentre) {
    Shot s(400.8f, 120.3f, 0, 0);
    s.draw();
    EXPECT_EQ(at(400, 120), WHITE);
    EXPECT_EQ(at(401, 120), SHOT_CORE);
    EXPECT_EQ(at(400, 119), SHOT_CORE);
    EXPECT_EQ(at(402, 120), YELLOW);
    EXPECT_EQ(at(400, 122), YELLOW);
    EXPECT_EQ(at(403, 120), BACKDROP);
    EXPECT_EQ(at(398, 118), BACKDROP);
}

TEST_F(Draw, ParticleFadesFromVioletToBlackAsItsLifeRunsDown) {
    struct Case {
        float life;
        Rgb colour;
    } cases[] = {{8.0f, {127, 0, 255}}, {6.0f, {95, 0, 191}}, {4.0f, {63, 0, 127}},
                 {2.0f, {31, 0, 63}},   {0.04f, {0, 0, 1}},    {0.01f, BLACK}};
    int x = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.life);
        Particle p(x + 0.9f, 50.5f, 0, 0);
        p.life = c.life;
        p.draw();
        EXPECT_EQ(at(x, 50), c.colour);
        EXPECT_EQ(at(x + 1, 50), BACKDROP);
        EXPECT_EQ(at(x, 51), BACKDROP);
        x += 10;
    }
}

TEST_F(Draw, ChargeBarSpreadsPowerOverTwentyToEachSideAboveTheGun) {
    struct Case {
        float power;
        int left, right; // the bar's ends, truncated; none for left > right
    } cases[] = {{500, 375, 425}, {100, 395, 405}, {7, 399, 400}, {0, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.power);
        clear_to_color(buffer, makecol(BACKDROP.r, BACKDROP.g, BACKDROP.b));
        Gun gun(400, 300);
        mouse_x = 400;
        mouse_y = 500;
        gun.update();
        gun.power = c.power;
        gun.draw();
        if (c.left > c.right) {
            for (int x = 370; x <= 430; x++) EXPECT_EQ(at(x, 280), BACKDROP) << x;
            continue;
        }
        for (int x = c.left; x <= c.right; x++) EXPECT_EQ(at(x, 280), RED) << x;
        EXPECT_EQ(at(c.left - 1, 280), BACKDROP);
        EXPECT_EQ(at(c.right + 1, 280), BACKDROP);
        EXPECT_EQ(at(400, 279), BACKDROP);
        EXPECT_EQ(at(400, 281), BACKDROP);
    }
}

// The sprite, layer by layer: a black rim about a yellow body on the mask
// colour, a black barrel to +x, its white core inset by 2. Each layer's edges
// are read on both sides, in both axes. Aimed right, the gun is drawn
// unturned: the frame shows the sprite as it is, less the mask.
TEST_F(Draw, GunSpriteLayersAreWhereTheyBelong) {
    struct Case {
        const char *what;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"mask corner", 0, 0, MAGENTA},       {"mask corner", 31, 0, MAGENTA},
        {"mask corner", 0, 31, MAGENTA},      {"mask corner", 31, 31, MAGENTA},
        {"rim, left", 2, 16, BLACK},          {"beyond the rim, left", 1, 16, MAGENTA},
        {"rim, top", 16, 2, BLACK},           {"beyond the rim, top", 16, 1, MAGENTA},
        {"rim, bottom", 16, 30, BLACK},       {"beyond the rim, bottom", 16, 31, MAGENTA},
        {"body, left", 4, 16, YELLOW},        {"rim inside, left", 3, 16, BLACK},
        {"body, top", 16, 4, YELLOW},         {"rim inside, top", 16, 3, BLACK},
        {"body, bottom", 16, 28, YELLOW},     {"rim inside, bottom", 16, 29, BLACK},
        {"barrel corner", 16, 12, BLACK},     {"barrel corner", 31, 12, BLACK},
        {"barrel corner", 16, 20, BLACK},     {"barrel corner", 31, 20, BLACK},
        {"left of the barrel", 15, 16, YELLOW},
        {"above the barrel", 24, 11, YELLOW}, {"below the barrel", 24, 21, YELLOW},
        {"core corner", 18, 14, WHITE},       {"core corner", 30, 14, WHITE},
        {"core corner", 18, 18, WHITE},       {"core corner", 30, 18, WHITE},
        {"left of the core", 17, 14, BLACK},  {"left of the core", 17, 18, BLACK},
        {"right of the core", 31, 14, BLACK}, {"right of the core", 31, 18, BLACK},
        {"above the core", 18, 13, BLACK},    {"above the core", 30, 13, BLACK},
        {"below the core", 18, 19, BLACK},    {"below the core", 30, 19, BLACK},
    };
    Gun gun(400, 300);
    mouse_x = 600; // straight right
    mouse_y = 300;
    gun.update();
    gun.draw();
    ASSERT_EQ(gun.sprite->w, 32);
    ASSERT_EQ(gun.sprite->h, 32);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.x << "," << c.y);
        EXPECT_EQ(pixelAt(gun.sprite, c.x, c.y), c.colour);
        EXPECT_EQ(at(384 + c.x, 284 + c.y), c.colour == MAGENTA ? BACKDROP : c.colour);
    }
}

// At every depth the gun's mask background stays out of the picture: at 8
// bits magenta is an ordinary palette colour and would show as a square.
TEST_F(Draw, GunShowsBodyRimAndBarrelButNoBackgroundAtAnyDepth) {
    for (int depth : {8, 16, 32}) {
        SCOPED_TRACE(depth);
        useDepth(depth);
        Rgb backdrop = at(0, 0);
        ASSERT_NE(backdrop, BLACK);
        {
            Gun gun(400, 300);
            mouse_x = 400; // aim straight down: the barrel points down
            mouse_y = 500;
            gun.update();
            gun.draw();
        }
        EXPECT_EQ(at(392, 300), YELLOW); // body, left of the centre
        EXPECT_EQ(at(400, 292), YELLOW); // body, above
        EXPECT_EQ(at(400, 287), BLACK);  // rim, above
        EXPECT_EQ(at(386, 300), BLACK);  // rim, left
        EXPECT_EQ(at(400, 308), WHITE);  // barrel, below
        // The corners of the sprite's square show the backdrop.
        for (int x = 384; x < 416; x++)
            for (int y = 284; y < 316; y++) EXPECT_NE(at(x, y), MAGENTA) << x << "," << y;
        EXPECT_EQ(at(385, 285), backdrop);
        EXPECT_EQ(at(414, 285), backdrop);
        EXPECT_EQ(at(385, 314), backdrop);
        EXPECT_EQ(at(414, 314), backdrop);
    }
    useDepth(32);
}

// At 8 bits makecol finds every colour the game draws in its palette, to
// the 6 bits an entry holds, and never the sprite mask at entry 0.
TEST_F(Draw, PaletteHoldsEveryColourDrawnAndTheParticlesFade) {
    startHeadless(8);
    // An entry just past the palette's end must stay as it was.
    struct {
        PALETTE pal;
        RGB after;
    } guarded;
    const RGB untouched = {1, 2, 3, 4};
    guarded.after = untouched;
    PALETTE &pal = guarded.pal;
    makePalette(pal);
    EXPECT_TRUE(guarded.after.r == untouched.r && guarded.after.g == untouched.g &&
                guarded.after.b == untouched.b && guarded.after.filler == untouched.filler);
    select_palette(pal);
    auto sixBits = [](Rgb c) {
        auto keep = [](int v) { return _rgb_scale_6[v >> 2]; };  // the library's own scale
        return Rgb{keep(c.r), keep(c.g), keep(c.b)};
    };
    auto shown = [&](Rgb c) {
        int index = makecol(c.r, c.g, c.b);
        EXPECT_NE(index, 0) << c;
        return Rgb{getr(index), getg(index), getb(index)};
    };
    for (Rgb c : {BLACK, WHITE, RED, YELLOW, PLANET_BLUE, HIGHLIGHT, SHOT_CORE, CLOCK_GREEN})
        EXPECT_EQ(shown(c), sixBits(c)) << c;
    for (int v = 0; v <= 255; v++) {
        Rgb c{v / 2, 0, v};
        EXPECT_EQ(shown(c), sixBits(c)) << c;
    }
    unselect_palette();
    useDepth(32);
}

TEST_F(Draw, GunTurnsWithTheAim) {
    struct Case {
        int mx, my;
        int bx, by; // a barrel pixel
    } cases[] = {{400, 500, 400, 308}, {600, 300, 408, 300}, {400, 100, 400, 292},
                 {200, 300, 392, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        clear_to_color(buffer, makecol(BACKDROP.r, BACKDROP.g, BACKDROP.b));
        Gun gun(400, 300);
        mouse_x = c.mx;
        mouse_y = c.my;
        gun.update();
        gun.draw();
        EXPECT_EQ(at(c.bx, c.by), WHITE);
        // The opposite side is body.
        EXPECT_EQ(at(800 - c.bx, 600 - c.by), YELLOW);
    }
}

//----------------------------------------------------------------------------
// The frame: world into the buffer, buffer to the screen, clock on top

class Frame : public Draw {
protected:
    BITMAP *fakeScreen = nullptr;
    BITMAP *realScreen = nullptr;
    void SetUp() override {
        Draw::SetUp();
        fakeScreen = create_bitmap(WINDOW_W, WINDOW_H);
        clear_to_color(fakeScreen, makecol(255, 255, 255));
        realScreen = screen;
        screen = fakeScreen;
        setScreenSize(WINDOW_W, WINDOW_H);
    }
    void TearDown() override {
        screen = realScreen;
        setScreenSize(0, 0);
        destroy_bitmap(fakeScreen);
        Draw::TearDown();
    }
};

TEST_F(Frame, ClockIsPrintedOnTheScreenAfterTheCopyNeverIntoTheBuffer) {
    struct Case {
        float time;
        const char *text;
    } cases[] = {{29.99f, "Time: 29"}, {5.5f, "Time: 5"}, {-0.005f, "Time: 0"},
                 {35.0f, "Time: 35"}};
    planets = new Planet *[MAX_PLANETS]();
    planetCount = 0;
    // A planet under the clock: the text cells are opaque black.
    world.push_back(new Planet(40, 10, 40));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        timeLeft = c.time;
        drawFrame();
        Image expected = renderText(c.text, CLOCK_GREEN);
        Image shown = readBitmap(screen, CLOCK_X, CLOCK_Y, expected.w, expected.h);
        EXPECT_EQ(mismatches(shown, 0, 0, expected), 0);
        Image behind = readBitmap(buffer, CLOCK_X, CLOCK_Y, expected.w, expected.h);
        EXPECT_EQ(behind.count(CLOCK_GREEN), 0);
        EXPECT_GT(behind.count(HIGHLIGHT) + behind.count(PLANET_BLUE), 0);
    }
}

TEST_F(Frame, FirstFrameAfterOneStepShowsTwentyNine) {
    srand(5);
    setupGame();
    bool gameOver = false, newTarget = false;
    logicStep(gameOver, newTarget);
    drawFrame();
    Image expected = renderText("Time: 29", CLOCK_GREEN);
    EXPECT_EQ(mismatches(readBitmap(screen, CLOCK_X, CLOCK_Y, expected.w, expected.h), 0, 0, expected),
              0);
    // The gun is drawn last, over anything at the centre.
    EXPECT_EQ(pixelAt(screen, 400, 308), YELLOW);
}

TEST_F(Frame, BufferIsClearedAndLaterObjectsCoverEarlierOnes) {
    planets = new Planet *[MAX_PLANETS]();
    planetCount = 0;
    clear_to_color(buffer, makecol(255, 0, 0));
    theTarget = new Target(500, 400, 10);
    world.push_back(theTarget);
    world.push_back(new Planet(500, 400, 30));
    world.push_back(new Shot(700, 100, 0, 0));
    world.push_front(new Target(200, 400, 5));
    drawFrame();
    EXPECT_EQ(pixelAt(screen, 500, 400), HIGHLIGHT); // planet over the target
    EXPECT_EQ(pixelAt(screen, 500, 435), BLACK);     // cleared, not red
    EXPECT_EQ(pixelAt(screen, 700, 100), WHITE);
    EXPECT_EQ(pixelAt(screen, 200, 400), WHITE);
    EXPECT_EQ(pixelAt(screen, 799, 599), BLACK);
}

} // namespace
