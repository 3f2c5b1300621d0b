// Drawing of gravwing on memory bitmaps: ships, wells, bullets, the arena's
// edges and the pointer ring, all through the camera.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gravwing.h"
#include "headless.h"

namespace {

const Rgb BLACK{0, 0, 0};
const Rgb RED{255, 0, 0};
const Rgb GREEN{0, 255, 0};
const Rgb YELLOW{255, 255, 0};
const Rgb WHITE{255, 255, 255};

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        startHeadless(32);
        setScreenSize(800, 600);
        releaseInput();
        srand(3);
        InitGame();
        // An empty world: the tests add what they look at.
        for (GravObj &o : objs) o.alive = false;
        for (Ship &s : ships) s.alive = false;
        buffer = create_bitmap(800, 600);
        mouse_x = 780;  // the ring out of the way
        mouse_y = 580;
    }
    void TearDown() override {
        destroy_bitmap(buffer);
        buffer = nullptr;
        releaseInput();
        setScreenSize(0, 0);
    }
    Rgb at(int x, int y) { return pixelAt(buffer, x, y); }
};

// A ship at rest 400, 300 from the camera: the arrow-head (405,300),
// (396,303), (396,296) in its colour, as the library fills that triangle.
TEST_F(Draw, ShipAtRestIsTheExpectedTriangle) {
    camera_x = 1000.0;
    camera_y = 500.0;
    Ship &p = ships[0];
    p.alive = true;
    p.x = 1400.0;
    p.y = 800.0;
    p.color = makecol32(255, 0, 0);
    DrawGame();

    BITMAP *ref = create_bitmap(800, 600);
    clear_to_color(ref, 0);
    triangle(ref, 405, 300, 396, 303, 396, 296, makecol32(255, 0, 0));
    int differ = 0;
    for (int y = 285; y < 315; y++)
        for (int x = 385; x < 415; x++) differ += pixelAt(ref, x, y) != at(x, y);
    destroy_bitmap(ref);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(at(405, 300), RED);
    EXPECT_EQ(at(396, 303), RED);
    EXPECT_EQ(at(396, 296), RED);
    EXPECT_EQ(at(406, 300), BLACK);
    EXPECT_EQ(at(395, 300), BLACK);
}

TEST_F(Draw, ShipsPointAlongTheirVelocityInTheirColour) {
    Ship &s = ships[4];
    s.alive = true;
    s.x = 200.0;
    s.y = 200.0;
    s.vy = -2.0;  // flying up: the nose above the centre
    s.color = makecol32(130, 200, 250);
    Ship &dead = ships[5];
    dead = s;
    dead.alive = false;
    dead.x = 600.0;
    DrawGame();
    EXPECT_EQ(at(200, 195), (Rgb{130, 200, 250}));
    EXPECT_EQ(at(200, 201), (Rgb{130, 200, 250}));
    EXPECT_EQ(at(200, 194), BLACK);
    EXPECT_EQ(at(205, 200), BLACK);
    EXPECT_EQ(at(600, 198), BLACK);  // a dead ship is not drawn
}

// Coordinates are truncated towards zero: -0.5 lands in column 0, -1.5 in
// column -1 (off the bitmap); bullets are green whoever fired them.
TEST_F(Draw, BulletsAreGreenPixelsTruncatedTowardsZero) {
    camera_x = 10.0;
    camera_y = 10.0;
    struct Case {
        double x, y;
        int owner;
        int col, row;  // where it must show; col -1: nowhere near
    } cases[] = {
        {9.5, 15.0, 0, 0, 5},        {10.9, 20.99, 3, 0, 10},    {8.5, 30.0, 0, -1, 20},
        {300.25, 200.75, 0, 290, 190}, {500.0, 100.0, 7, 490, 90},
    };
    int k = 0;
    for (const Case &c : cases) {
        buls[k] = Bullet();
        buls[k].alive = true;
        buls[k].x = c.x;
        buls[k].y = c.y;
        buls[k].owner = c.owner;
        k++;
    }
    // A dead slot is not drawn.
    buls[k] = Bullet();
    buls[k].x = 700.0;
    buls[k].y = 400.0;
    DrawGame();
    for (const Case &c : cases) {
        if (c.col < 0) continue;
        EXPECT_EQ(at(c.col, c.row), GREEN) << c.x << ", " << c.y;
        EXPECT_EQ(at(c.col + 1, c.row), BLACK) << c.x << ", " << c.y;
    }
    EXPECT_EQ(at(0, 20), BLACK);  // -1.5 is not pulled into column 0
    EXPECT_EQ(at(690, 390), BLACK);
}

// A ship flung out of a well at 1e21 units a tick, and its shots with it:
// nothing of theirs is drawn (and nothing beyond int's range is converted),
// while what lies near still is.
TEST_F(Draw, ShipsAndBulletsFarBeyondIntRangeAreLeftOut) {
    camera_x = 0.0;
    camera_y = 0.0;
    const double FAR[] = {1e21, -1e21, 3e9, -3e9};
    for (double far : FAR) {
        ships[1].alive = true;
        ships[1].x = far;
        ships[1].y = 100.0;
        ships[1].vx = far;
        ships[1].vy = 0.0;
        buls[0].alive = true;
        buls[0].x = 300.0;
        buls[0].y = far;
        buls[1].alive = true;
        buls[1].x = 50.5;
        buls[1].y = 60.0;
        DrawGame();
        EXPECT_EQ(at(50, 60), GREEN) << far;
    }
    buls[0].alive = buls[1].alive = false;
}

// The smallest well is drawn with radius 1, the largest with 100, here
// through a camera off the origin in both axes.
TEST_F(Draw, WellsAreYellowDiscsOfTruncatedRadius) {
    camera_x = -30.0;
    camera_y = 40.0;
    GravObj &small = objs[0];
    small.alive = true;
    small.x = 70.0;
    small.y = 140.0;
    small.mass = 10.0;
    small.radius = 1.0;
    GravObj &large = objs[15];
    large.alive = true;
    large.x = 420.0;
    large.y = 340.0;
    large.mass = 1009.0;
    large.radius = 100.9;
    GravObj &dead = objs[7];
    dead = small;
    dead.alive = false;
    dead.x = 670.0;
    DrawGame();
    EXPECT_EQ(at(100, 100), YELLOW);
    EXPECT_EQ(at(101, 100), YELLOW);
    EXPECT_EQ(at(100, 99), YELLOW);
    EXPECT_EQ(at(102, 100), BLACK);
    EXPECT_EQ(at(101, 101), BLACK);
    EXPECT_EQ(at(550, 300), YELLOW);
    EXPECT_EQ(at(551, 300), BLACK);
    EXPECT_EQ(at(450, 200), YELLOW);
    EXPECT_EQ(at(450, 199), BLACK);
    EXPECT_EQ(at(700, 100), BLACK);
}

// Each edge is a white line across the whole screen, where the camera puts
// it, clipped away when it lies off the screen.
TEST_F(Draw, ArenaEdgesThroughTheCamera) {
    struct Case {
        double cx, cy;
        int col, row;  // the visible vertical and horizontal edges
    } cases[] = {
        {0.0, 0.0, 0, 0},          {-100.0, -50.0, 100, 50},
        {1000.0, 800.0, 600, 400}, {-0.5, -0.5, 0, 0},
        {-250.75, 850.25, 250, 349},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.cx << ", " << c.cy);
        camera_x = c.cx;
        camera_y = c.cy;
        DrawGame();
        int whiteCols = 0, whiteRows = 0;
        for (int y = 0; y < 600; y++) whiteCols += at(c.col, y) == WHITE;
        for (int x = 0; x < 800; x++) whiteRows += at(x, c.row) == WHITE;
        EXPECT_EQ(whiteCols, 600);
        EXPECT_EQ(whiteRows, 800);
        // Nothing else is white off those two lines.
        int stray = 0;
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 7)
                if (x != c.col && y != c.row) stray += at(x, y) == WHITE;
        EXPECT_EQ(stray, 0);
    }
}

// The ring at the pointer's screen position comes last, over an edge and a
// well, and does not move with the camera.
TEST_F(Draw, PointerRingIsDrawnLast) {
    camera_x = -100.0;  // left edge at column 100
    camera_y = 0.0;
    GravObj &w = objs[0];
    w.alive = true;
    w.x = 200.0;
    w.y = 300.0;
    w.radius = 50.0;
    mouse_x = 95;
    mouse_y = 200;
    DrawGame();
    EXPECT_EQ(at(100, 200), RED);  // on the edge
    EXPECT_EQ(at(90, 200), RED);
    EXPECT_EQ(at(95, 205), RED);
    EXPECT_EQ(at(95, 200), BLACK);  // a ring, not a disc
    mouse_x = 300;
    mouse_y = 300;  // inside the well's disc
    DrawGame();
    EXPECT_EQ(at(305, 300), RED);
    EXPECT_EQ(at(300, 295), RED);
    EXPECT_EQ(at(300, 300), YELLOW);
}

// Wells first, ships over them, bullets over the ships.
TEST_F(Draw, ShipsCoverWellsAndBulletsCoverShips) {
    camera_x = 0.0;
    camera_y = 0.0;
    GravObj &w = objs[0];
    w.alive = true;
    w.x = 400.0;
    w.y = 300.0;
    w.radius = 20.0;
    Ship &s = ships[1];
    s.alive = true;
    s.x = 400.0;
    s.y = 300.0;
    s.vx = s.vy = 0.0;
    s.color = makecol32(200, 220, 255);
    Bullet &b = buls[0];
    b = Bullet();
    b.alive = true;
    b.x = 401.0;
    b.y = 300.0;
    DrawGame();
    EXPECT_EQ(at(410, 300), YELLOW);
    EXPECT_EQ(at(403, 300), Rgb({200, 220, 255}));
    EXPECT_EQ(at(399, 300), Rgb({200, 220, 255}));
    EXPECT_EQ(at(401, 300), GREEN);
}

// Every frame starts from black; showing it copies the whole buffer.
TEST_F(Draw, FrameIsDrawnAfreshAndShownWhole) {
    clear_to_color(buffer, makecol32(0, 0, 255));
    camera_x = 300.0;  // no edge on screen
    camera_y = 200.0;
    DrawGame();
    EXPECT_EQ(at(10, 10), BLACK);
    EXPECT_EQ(at(799, 599), BLACK);

    putpixel(buffer, 799, 599, makecol32(0, 255, 0));
    BITMAP *fakeScreen = create_bitmap(800, 600);
    clear_to_color(fakeScreen, makecol32(0, 0, 255));
    BITMAP *saved = screen;
    screen = fakeScreen;
    ShowFrame();
    screen = saved;
    EXPECT_EQ(pixelAt(fakeScreen, 0, 0), BLACK);
    EXPECT_EQ(pixelAt(fakeScreen, 799, 599), GREEN);
    destroy_bitmap(fakeScreen);
}

// After a tick the player's ship sits at the screen's centre.
TEST_F(Draw, PlayerShipIsCentredAfterATick) {
    Ship &p = ships[0];
    p.alive = true;
    p.x = 1234.5;
    p.y = 987.25;
    p.vx = 0.0;
    p.vy = 0.0;
    p.color = makecol32(255, 0, 0);
    UpdateGame();
    DrawGame();
    EXPECT_EQ(at(404, 300), RED);
    EXPECT_EQ(at(400, 300), RED);
    EXPECT_EQ(at(397, 300), RED);
}

}  // namespace
