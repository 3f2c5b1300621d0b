// One frame drawn into a memory bitmap: bodies, pointer cross, score box and
// its two lines of text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "headless.h"
#include "orbitchase.h"
#include "score_box.h"

namespace {

const Rgb YELLOW{255, 255, 0};
const Rgb BLUE{77, 148, 255};
const Rgb ORANGE{255, 147, 64};

class Draw : public ::testing::Test {
protected:
    BITMAP *bmp = nullptr;

    void SetUp() override {
        startHeadless(32);
        setScreenSize(640, 480);
        releaseInput();
        objects.clear();
        player = goal = nullptr;
        score = 0;
        timeleft = GAME_TICKS;
        bmp = create_bitmap(640, 480);
        clear_to_color(bmp, 0);
    }
    void TearDown() override {
        destroy_bitmap(bmp);
        objects.clear();
        player = goal = nullptr;
        setScreenSize(0, 0);
        releaseInput();
    }

    object &add(float x, float y, float mass, Rgb c) {
        objects.push_back(object{x, y, 0, 0, 0, 0, mass, makecol(c.r, c.g, c.b)});
        return objects.back();
    }

    Image grab(int x, int y, int w, int h) const { return readBitmap(bmp, x, y, w, h); }

    // One text line of the score box compared with what it must show.
    int lineMismatches(int y, const char *text) const {
        return ::lineMismatches(grab(0, 0, TEXT_X + TEXT_W, BOX_H), y, text);
    }
};

}  // namespace

// Radius: the root of the mass's magnitude, truncated, at least 2.
TEST_F(Draw, BodyRadiusFollowsTheMass) {
    struct Case {
        float mass;
        int r;
    };
    const Case cases[] = {{100, 10}, {200, 14}, {-20, 4}, {15.9f, 3},
                          {3.99f, 2}, {1, 2},   {0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mass);
        objects.clear();
        clear_to_color(bmp, 0);
        add(300, 200, c.mass, YELLOW);
        mouse_x = 600;
        mouse_y = 400;
        draw(bmp);
        EXPECT_EQ(pixelAt(bmp, 300 + c.r, 200), YELLOW);
        EXPECT_EQ(pixelAt(bmp, 300 - c.r, 200), YELLOW);
        EXPECT_EQ(pixelAt(bmp, 300, 200 + c.r), YELLOW);
        EXPECT_EQ(pixelAt(bmp, 300 + c.r + 1, 200), BLACK);
        EXPECT_EQ(pixelAt(bmp, 300, 200 - c.r - 1), BLACK);
    }
}

TEST_F(Draw, PositionsTruncateTowardsZeroAndLaterBodiesGoOnTop) {
    add(-0.7f, 100.9f, 100, YELLOW);   // drawn at (0, 100)
    add(300, 300, 200, YELLOW);
    add(300, 300, 100, BLUE);
    add(300, 300, -20, ORANGE);
    mouse_x = 600;
    mouse_y = 400;
    draw(bmp);
    EXPECT_EQ(pixelAt(bmp, 10, 100), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 11, 100), BLACK);
    EXPECT_EQ(pixelAt(bmp, 0, 110), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 0, 111), BLACK);
    EXPECT_EQ(pixelAt(bmp, 300, 300), ORANGE);
    EXPECT_EQ(pixelAt(bmp, 306, 300), BLUE);
    EXPECT_EQ(pixelAt(bmp, 312, 300), YELLOW);
}

// The cross is drawn over the bodies, the goal (drawn last) included.
TEST_F(Draw, PointerIsAWhiteCrossOverTheBodies) {
    add(100, 200, 100, YELLOW);
    add(100, 200, -20, ORANGE);
    mouse_x = 100;
    mouse_y = 200;
    draw(bmp);
    for (int k = -3; k <= 3; k++) {
        EXPECT_EQ(pixelAt(bmp, 100 + k, 200 + k), WHITE) << k;
        EXPECT_EQ(pixelAt(bmp, 100 + k, 200 - k), WHITE) << k;
    }
    EXPECT_EQ(pixelAt(bmp, 96, 196), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 104, 204), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 100, 199), ORANGE);
    EXPECT_EQ(pixelAt(bmp, 100, 189), BLACK);
    EXPECT_EQ(grab(85, 185, 31, 31).count(WHITE), 13);
}

// 55 x 23 pixels at the top-left corner, over any body or cross beneath it.
TEST_F(Draw, ScoreBoxCoversWhatLiesBeneath) {
    add(45, 15, 100, YELLOW);
    mouse_x = 0;   // the cross's visible arms fall under the box
    mouse_y = 0;
    draw(bmp);
    const int inside[][2] = {{0, 0}, {54, 0}, {0, 22}, {54, 22}, {50, 20}, {1, 1}};
    for (const auto &p : inside) EXPECT_EQ(pixelAt(bmp, p[0], p[1]), BOX) << p[0] << "," << p[1];
    EXPECT_EQ(pixelAt(bmp, 55, 15), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 45, 23), YELLOW);
    EXPECT_EQ(pixelAt(bmp, 55, 0), BLACK);
    EXPECT_EQ(pixelAt(bmp, 0, 23), BLACK);
    EXPECT_EQ(grab(0, 0, 70, 40).count(WHITE), 0);
}

// Two decimals, never padded; whole seconds left, truncated towards zero.
TEST_F(Draw, ScoreAndSecondsText) {
    struct Case {
        float score;
        int timeleft;
        const char *scoreText, *secondsText;
    };
    const Case cases[] = {
        {0, 900, "0.00", "30"},         {0.5f, 899, "0.50", "29"},
        {123.456f, 870, "123.46", "29"}, {9.999f, 869, "10.00", "28"},
        {1, 30, "1.00", "1"},           {2, 29, "2.00", "0"},
        {3, -1, "3.00", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scoreText);
        clear_to_color(bmp, 0);
        score = c.score;
        timeleft = c.timeleft;
        draw(bmp);
        EXPECT_EQ(lineMismatches(2, c.scoreText), 0);
        EXPECT_EQ(lineMismatches(10, c.secondsText), 0) << c.secondsText;
    }
}

// The first frame follows the first tick (29 seconds, one score increment);
// the last follows the 901st (0 seconds).
TEST_F(Draw, FirstAndLastFrameOfAGame) {
    srand(99);
    init_objects();
    logic();
    draw(bmp);
    char text[32];
    snprintf(text, sizeof text, "%03.2f", double(score));
    EXPECT_GT(score, 0.0f);
    EXPECT_EQ(lineMismatches(2, text), 0) << text;
    EXPECT_EQ(lineMismatches(10, "29"), 0);

    while (timeleft >= 0) logic();
    clear_to_color(bmp, 0);
    draw(bmp);
    EXPECT_EQ(lineMismatches(10, "0"), 0);
}
