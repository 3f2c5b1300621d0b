// Drawing of the lander on memory bitmaps: the craft, the frame, the
// outcome messages on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "headless.h"
#include "softland.h"
#include "image.h"

namespace {

const Rgb BLACK{0, 0, 0};
const Rgb WHITE{255, 255, 255};
const Rgb GREEN{0, 255, 0};
const Rgb RED{255, 0, 0};

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadless(16);
        setScreenSize(640, 480);
        releaseInput();
        srand(3);
        logic_time = 0;
        score_time = 0;
        buffer = create_bitmap(640, 480);
        clear_to_color(buffer, makecol(0, 0, 0));
        fakeScreen = create_bitmap(640, 480);
        clear_to_color(fakeScreen, makecol(0, 0, 0));
        savedScreen = screen;
        screen = fakeScreen;
    }
    void TearDown() override {
        screen = savedScreen;
        destroy_bitmap(fakeScreen);
        destroy_bitmap(buffer);
        setScreenSize(0, 0);
    }

    // Pixels of `text`, as the library's font draws it at (x, y), that differ
    // on bmp; only the part inside bmp is compared (counted in *compared).
    // Columns in `skip` are left out (lines drawn over the text).
    static int textMismatches(BITMAP *bmp, int x, int y, const char *text, Rgb colour,
                              int *compared = nullptr, std::vector<int> skip = {}) {
        Image expected = renderText(text, colour);
        int bad = 0, n = 0;
        for (int j = 0; j < expected.h; j++)
            for (int i = 0; i < expected.w; i++) {
                int sx = x + i, sy = y + j;
                if (sx < 0 || sy < 0 || sx >= bmp->w || sy >= bmp->h) continue;
                bool skipped = false;
                for (int c : skip) skipped |= (c == sx);
                if (skipped) continue;
                n++;
                if (pixelAt(bmp, sx, sy) != expected.at(i, j)) bad++;
            }
        if (compared) *compared = n;
        return bad;
    }

    // Pixels of one colour in a rectangle.
    static int countColour(BITMAP *bmp, int x0, int y0, int x1, int y1, Rgb c) {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) n += (pixelAt(bmp, x, y) == c);
        return n;
    }

    BITMAP *buffer = nullptr;
    BITMAP *fakeScreen = nullptr;
    BITMAP *savedScreen = nullptr;
};

TEST_F(Draw, CraftIsACircleWithAHeadingMarkToHalfItsRadius) {
    // The centre truncates to (100, 200); the mark's end is formed in double
    // and truncated.
    struct Case {
        float angle;
        int endX, endY, stepX, stepY;
    } cases[] = {
        {0.0f, 105, 200, 1, 0},                     // right
        {(float)(1 - 1.570795 - 1), 100, 195, 0, -1},  // up
        {(float)M_PI, 95, 200, -1, 0},              // left: 100.7 - 5 truncates to 95
        {(float)M_PI_2, 100, 205, 0, 1},            // down
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        clear_to_color(buffer, makecol(0, 0, 0));
        dude d;
        d.x = 100.7f;
        d.y = 200.9f;
        d.angle = c.angle;
        d.vx = d.vy = 0.0f;
        d.radius = 10;
        d.draw(buffer);
        // The mark: every pixel from the centre to its end, nothing beyond.
        for (int k = 0; k <= 5; k++)
            EXPECT_EQ(pixelAt(buffer, 100 + k * c.stepX, 200 + k * c.stepY), WHITE) << k;
        EXPECT_EQ(pixelAt(buffer, c.endX, c.endY), WHITE);
        EXPECT_EQ(pixelAt(buffer, c.endX + c.stepX, c.endY + c.stepY), BLACK);
        EXPECT_EQ(pixelAt(buffer, 100 - c.stepX, 200 - c.stepY), BLACK);
        // The circle: radius 10 about the truncated centre.
        for (auto p : {std::make_pair(110, 200), std::make_pair(90, 200), std::make_pair(100, 190),
                       std::make_pair(100, 210)})
            EXPECT_EQ(pixelAt(buffer, p.first, p.second), WHITE);
        for (auto p : {std::make_pair(111, 200), std::make_pair(89, 200), std::make_pair(100, 189),
                       std::make_pair(100, 211), std::make_pair(97, 203)})
            EXPECT_EQ(pixelAt(buffer, p.first, p.second), BLACK);
        // Nothing else: only the circle and the mark are white.
        EXPECT_EQ(countColour(buffer, 0, 0, 639, 479, WHITE),
                  countColour(buffer, 89, 189, 111, 211, WHITE));
    }
}

// A craft far past the lines flies on without bound: it is not drawn, and
// its position never meets the conversion to pixels.
TEST_F(Draw, CraftFarBeyondIntRangeIsNotDrawn) {
    for (float far : {1e12f, -1e12f, 3e9f}) {
        SCOPED_TRACE(far);
        clear_to_color(buffer, makecol(0, 0, 0));
        dude d;
        d.x = far;
        d.y = 200.0f;
        d.angle = 0.0f;
        d.vx = d.vy = 0.0f;
        d.radius = 10;
        d.draw(buffer);
        std::swap(d.x, d.y);
        d.draw(buffer);
        EXPECT_EQ(readBitmap(buffer, 0, 0, 640, 480).count(BLACK), 640 * 480);
    }
}

TEST_F(Draw, HeadingMarkEndIsFormedInDoubleBeforeTruncation) {
    // cos(angle) * 10 / 2.0 is 0.9999988 here: 100 + that truncates to 100 in
    // double, while a float sum would round to 101 and tilt the mark.
    dude d;
    d.x = 100.0f;
    d.y = 200.0f;
    d.angle = 1.36943865f;
    d.vx = d.vy = 0.0f;
    d.radius = 10;
    d.draw(buffer);
    EXPECT_EQ(pixelAt(buffer, 100, 204), WHITE);  // the mark ends at (100, 204)
    EXPECT_EQ(pixelAt(buffer, 101, 204), BLACK);
    EXPECT_EQ(pixelAt(buffer, 100, 205), BLACK);
}

TEST_F(Draw, FirstFrameShowsTheCraftAtTheTopAndAClockAtZero) {
    dude d;
    Lines lines;
    start_flight(d, lines);
    draw_frame(buffer, d, lines);
    // The walls cross both lines; the craft's circle reaches down to row 20.
    const std::vector<int> walls = {50, 590};
    std::vector<int> wallsAndCraft = walls;
    for (int x = 310; x <= 330; x++) wallsAndCraft.push_back(x);
    int compared = 0;
    EXPECT_EQ(textMismatches(buffer, 20, 20,
                             "Try to land your spaceship facing up, and gently, as quickly as "
                             "possible.",
                             GREEN, &compared, wallsAndCraft),
              0);
    EXPECT_GT(compared, 0);
    EXPECT_EQ(textMismatches(buffer, 20, 40, "Seconds used: 0.000000", GREEN, nullptr, walls), 0);
    // The craft at (320, 10): the top of its circle touches the top edge.
    EXPECT_EQ(pixelAt(buffer, 320, 0), WHITE);
    EXPECT_EQ(pixelAt(buffer, 310, 10), WHITE);
    EXPECT_EQ(pixelAt(buffer, 330, 10), WHITE);
    EXPECT_EQ(pixelAt(buffer, 320, 20), WHITE);
    // Ground across the whole width, the walls down the whole height.
    EXPECT_EQ(countColour(buffer, 0, 460, 639, 460, WHITE), 640);
    EXPECT_EQ(countColour(buffer, 50, 0, 50, 479, WHITE), 480);
    EXPECT_EQ(countColour(buffer, 590, 0, 590, 479, WHITE), 480);
    EXPECT_EQ(countColour(buffer, 0, 461, 639, 479, WHITE), 2 * 19);
}

TEST_F(Draw, ClockShowsTenthsAsSecondsWithSixDecimals) {
    struct Case {
        int tenths;
        const char *text;
    } cases[] = {
        {1, "Seconds used: 0.100000"},
        {14, "Seconds used: 1.400000"},
        {SCORE_RATE, "Seconds used: 1.000000"},  // the counts of one second
        {1234, "Seconds used: 123.400000"},
    };
    dude d;
    Lines lines;
    start_flight(d, lines);
    for (const Case &c : cases) {
        clear_to_color(buffer, makecol(0, 0, 0));
        score_time = c.tenths;
        draw_frame(buffer, d, lines);
        EXPECT_EQ(textMismatches(buffer, 20, 40, c.text, GREEN, nullptr, {50, 590}), 0) << c.text;
    }
}

TEST_F(Draw, ShowingAFrameCopiesItToTheScreenAndClearsTheBuffer) {
    dude d;
    Lines lines;
    start_flight(d, lines);
    draw_frame(buffer, d, lines);
    show_frame(buffer);
    EXPECT_EQ(pixelAt(screen, 320, 0), WHITE);
    EXPECT_EQ(countColour(screen, 0, 460, 639, 460, WHITE), 640);
    EXPECT_EQ(textMismatches(screen, 20, 40, "Seconds used: 0.000000", GREEN, nullptr, {50}), 0);
    EXPECT_EQ(countColour(buffer, 0, 0, 639, 479, BLACK), 640 * 480);
}

TEST_F(Draw, OutcomeMessagesAreCentredOnOneLineInRed) {
    // Left edge: 320 less half the width, 8 pixels a character.
    struct Case {
        Outcome outcome;
        int left;
    } cases[] = {
        {Outcome::Wall, 320 - 43 * 4},
        {Outcome::TooFast, 320 - 59 * 4},
        {Outcome::NotUpright, 320 - 131 * 4},  // wider than the screen: clipped both sides
        {Outcome::Landed, 320 - 32 * 4},
    };
    for (const Case &c : cases) {
        const char *message = outcome_message(c.outcome);
        SCOPED_TRACE(message);
        clear_to_color(screen, makecol(0, 0, 0));
        draw_message(message);
        int compared = 0;
        EXPECT_EQ(textMismatches(screen, c.left, 240, message, RED, &compared), 0);
        int width = text_length(font, message);
        int visible = std::min(640, c.left + width) - std::max(0, c.left);
        EXPECT_EQ(compared, visible * 8);
        // One line: nothing above or below it.
        EXPECT_EQ(countColour(screen, 0, 0, 639, 239, BLACK), 640 * 240);
        EXPECT_EQ(countColour(screen, 0, 248, 639, 479, BLACK), 640 * 232);
    }
    // The long one is 131 characters and reaches both edges.
    EXPECT_EQ(text_length(font, outcome_message(Outcome::NotUpright)), 1048);
    clear_to_color(screen, makecol(0, 0, 0));
    draw_message(outcome_message(Outcome::NotUpright));
    EXPECT_GT(countColour(screen, 0, 240, 7, 247, RED), 0);
    EXPECT_GT(countColour(screen, 632, 240, 639, 247, RED), 0);
}

TEST_F(Draw, OutcomeScreenDrawsOverTheLastFrameAndWaits) {
    // Headless there is no keyboard and no timer, so the pause and the wait
    // for a key return at once; the message must be on the screen by then.
    dude d;
    Lines lines;
    start_flight(d, lines);
    for (Outcome o : {Outcome::Wall, Outcome::TooFast, Outcome::NotUpright, Outcome::Landed}) {
        clear_to_color(screen, makecol(0, 0, 0));
        draw_frame(buffer, d, lines);
        show_frame(buffer);
        announce(o);
        const char *message = outcome_message(o);
        SCOPED_TRACE(message);
        int left = 320 - text_length(font, message) / 2;
        EXPECT_EQ(textMismatches(screen, left, 240, message, RED, nullptr, {50, 590}), 0);
        // The frame stays around it: not cleared first.
        EXPECT_EQ(pixelAt(screen, 320, 0), WHITE);
        EXPECT_EQ(textMismatches(screen, 20, 40, "Seconds used: 0.000000", GREEN, nullptr, {50}),
                  0);
    }
}

}  // namespace
