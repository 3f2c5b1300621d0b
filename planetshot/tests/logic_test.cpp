// Logic of planetshot with the real library started headless; input goes in
// through the library's own key[], mouse_x, mouse_y and mouse_b.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "allocations.h"
#include "headless.h"
#include "planetshot.h"

namespace {

class Logic : public ::testing::Test {
protected:
    bool gameOver = false;
    bool newTarget = false;

    void SetUp() override {
        startHeadless(32);
        releaseInput();
        srand(1234);
        dt = 0.01;
        difficulty = START_DIFFICULTY;
        timeLeft = START_TIME;
    }
    void TearDown() override {
        unloadGame();
        releaseInput();
    }

    // An empty scene to be filled by hand: no planets yet, no target.
    void emptyScene() {
        planets = new Planet *[MAX_PLANETS]();
        planetCount = 0;
    }
    Planet *addPlanet(float x, float y, int r) {
        Planet *p = new Planet(x, y, r);
        planets[planetCount++] = p;
        world.push_back(p);
        return p;
    }
    Target *addTarget(float x, float y, int r) {
        theTarget = new Target(x, y, r);
        world.push_front(theTarget);
        return theTarget;
    }
    template <class T> T *add(T *thing) {
        world.push_back(thing);
        return thing;
    }

    void step() { logicStep(gameOver, newTarget); }
    void steps(int n) {
        for (int i = 0; i < n; i++) step();
    }

    template <class T> std::vector<T *> all() {
        std::vector<T *> found;
        for (Thing *t : world)
            if (T *x = dynamic_cast<T *>(t)) found.push_back(x);
        return found;
    }
    bool inWorld(Thing *thing) {
        for (Thing *t : world)
            if (t == thing) return true;
        return false;
    }
};

//----------------------------------------------------------------------------
// Random numbers and rate

TEST_F(Logic, RandomValuesStayInsideTheirRangesWithBothEndsReached) {
    // glibc's rand() goes far beyond 32767: unnarrowed, these would overflow.
    int lo = 1000, hi = -1000;
    float flo = 1e9f, fhi = -1e9f;
    for (int i = 0; i < 200000; i++) {
        int n = randomInt(30, 60);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        float f = randomFloat(-100, 100);
        flo = std::min(flo, f);
        fhi = std::max(fhi, f);
    }
    EXPECT_EQ(lo, 30);
    EXPECT_EQ(hi, 60);
    EXPECT_GE(flo, -100.0f);
    EXPECT_LT(flo, -99.9f);
    EXPECT_LE(fhi, 100.0f);
    EXPECT_GT(fhi, 99.9f);
    EXPECT_EQ(randomFloat(7.5f, 7.5f), 7.5f);
    EXPECT_EQ(randomInt(3, 3), 3);
}

TEST_F(Logic, RefreshRateGivesStepRateAndTimerPeriod) {
    struct Case {
        int refresh, rate;
        long period;
    } cases[] = {{0, 100, 11931}, {60, 60, 1193181 / 60}, {75, 75, 15909}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refresh);
        int rate = stepRate(c.refresh);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(BPS_TO_TIMER(rate), c.period);
    }
}

//----------------------------------------------------------------------------
// Set-up and target placement

TEST_F(Logic, SetupBuildsPlanetsTargetAndGunInOrder) {
    ticks = 7; // counted while the window opened
    srand(99);
    setupGame();
    EXPECT_EQ(ticks.load(), 0) << "ticks counted during start-up are dropped";
    // Each planet draws x, then y, then r.
    srand(99);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        float x = randomFloat(0, 800);
        float y = randomFloat(0, 600);
        int r = randomInt(30, 60);
        EXPECT_EQ(planets[i]->x, x);
        EXPECT_EQ(planets[i]->y, y);
        EXPECT_EQ(planets[i]->r, float(r));
    }
    ASSERT_EQ(world.size(), 6u);
    EXPECT_EQ(planetCount, 4);
    EXPECT_EQ(timeLeft, 30.0f);
    auto it = world.begin();
    for (int i = 0; i < 4; i++, ++it) {
        EXPECT_EQ(*it, planets[i]);
        EXPECT_GE(planets[i]->r, 30.0f);
        EXPECT_LE(planets[i]->r, 60.0f);
        EXPECT_GE(planets[i]->x, 0.0f);
        EXPECT_LE(planets[i]->x, 800.0f);
        EXPECT_GE(planets[i]->y, 0.0f);
        EXPECT_LE(planets[i]->y, 600.0f);
    }
    EXPECT_EQ(*it++, theTarget);
    EXPECT_EQ(theTarget->r, 10);
    Gun *gun = dynamic_cast<Gun *>(*it);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->x, 400.0f);
    EXPECT_EQ(gun->y, 300.0f);
    EXPECT_FALSE(gun->charging);
    EXPECT_EQ(gun->power, 0.0f);
}

TEST_F(Logic, PlacementKeepsTargetCentresOutOfPlanetsAndInsideTheMargin) {
    emptyScene();
    // Big planets so that many candidates are dropped.
    addPlanet(200, 150, 60);
    addPlanet(600, 150, 60);
    addPlanet(200, 450, 60);
    addPlanet(400, 300, 60);
    for (int i = 0; i < 500; i++) {
        Target *t = placeTarget(7);
        EXPECT_EQ(t, theTarget);
        EXPECT_EQ(t->r, 7);
        EXPECT_GE(t->x, 20.0f);
        EXPECT_LE(t->x, 780.0f);
        EXPECT_GE(t->y, 20.0f);
        EXPECT_LE(t->y, 580.0f);
        for (int p = 0; p < planetCount; p++) EXPECT_FALSE(planets[p]->inside(t->x, t->y));
        delete t;
    }
    theTarget = nullptr;
    EXPECT_EQ(world.size(), 4u); // placement never adds to the world itself
}

TEST_F(Logic, CandidateOnAPlanetRimIsAcceptedAndOneInsideIsDropped) {
    // Find the first candidate for this seed, then put a planet's rim on it.
    srand(99);
    float x0 = randomFloat(20, 780);
    float y0 = randomFloat(20, 580);
    float py = y0 + 30;
    ASSERT_EQ((y0 - py) * (y0 - py), 900.0f) << "seed gives an inexact rim distance";

    for (int radius : {30, 31}) {
        SCOPED_TRACE(radius);
        emptyScene();
        addPlanet(x0, py, radius);
        srand(99);
        Target *t = placeTarget(10);
        if (radius == 30) {
            EXPECT_EQ(t->x, x0);
            EXPECT_EQ(t->y, y0);
        } else {
            EXPECT_FALSE(t->x == x0 && t->y == y0);
        }
        delete t;
        theTarget = nullptr;
        unloadGame();
    }
}

//----------------------------------------------------------------------------
// Hit tests: both strict

TEST_F(Logic, RimIsOutsideForPlanetsAndTargets) {
    struct Case {
        float px, py;
        bool inside;
    };
    Planet planet(100, 100, 30);
    for (Case c : {Case{130, 100, false}, Case{129.99f, 100, true}, Case{100, 70, false},
                   Case{118, 124, false}, Case{118, 123.9f, true}, Case{100, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(planet.inside(c.px, c.py), c.inside);
        EXPECT_TRUE(planet.alive);
    }
    for (Case c : {Case{110, 100, false}, Case{106, 108, false}, Case{100, 90, false},
                   Case{109.5f, 100, true}, Case{100, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        Target target(100, 100, 10);
        EXPECT_EQ(target.inside(c.px, c.py), c.inside);
        EXPECT_EQ(target.alive, !c.inside); // a hit kills the target
        EXPECT_EQ(target.inside(c.px, c.py), c.inside) << "the test ignores alive";
    }
}

//----------------------------------------------------------------------------
// The clock and the end flag

TEST_F(Logic, ClockRunsDownAndIsTestedBeforeTheHitsOfItsStep) {
    struct Case {
        float before;
        bool hit, ends;
    } cases[] = {{30.0f, false, false}, {0.02f, false, false}, {0.005f, false, true},
                 {0.005f, true, true}, {0.02f, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << (c.hit ? " with a hit" : ""));
        emptyScene();
        addTarget(500, 400, 10);
        if (c.hit) add(new Shot(500, 400, 0, 0));
        gameOver = false;
        timeLeft = c.before;
        step();
        EXPECT_EQ(gameOver, c.ends);
        float expected = float(c.before - 0.01);
        if (c.hit) expected = float(expected + 5.0);
        EXPECT_EQ(timeLeft, expected);
        // Once set, the end flag stays set whatever the clock does.
        timeLeft = 100;
        step();
        EXPECT_EQ(gameOver, c.ends);
        unloadGame();
    }
}

TEST_F(Logic, FirstStepLeavesTwentyNineAndSomething) {
    setupGame();
    step();
    EXPECT_EQ(int(timeLeft), 29);
    EXPECT_FALSE(gameOver);
}

TEST_F(Logic, EscDownEndsTheGameInTheStep) {
    setupGame();
    step();
    EXPECT_FALSE(gameOver);
    key[KEY_ESC] = 1;
    step();
    EXPECT_TRUE(gameOver);
    key[KEY_ESC] = 0;
    step();
    EXPECT_TRUE(gameOver);
}

//----------------------------------------------------------------------------
// Hits, new targets and difficulty

TEST_F(Logic, TargetRadiiShrinkWithHitsFromTenToFive) {
    setupGame();
    std::vector<int> radii{theTarget->r};
    for (int hit = 1; hit <= 22; hit++) {
        SCOPED_TRACE(hit);
        Target *old = theTarget;
        float before = timeLeft;
        // A shot at rest on the target's centre hits it in this step.
        add(new Shot(theTarget->x, theTarget->y, 0, 0));
        step();
        ASSERT_FALSE(newTarget);
        ASSERT_NE(theTarget, old);
        EXPECT_FALSE(inWorld(old));
        EXPECT_EQ(world.front(), theTarget); // new targets go in front
        EXPECT_EQ(all<Target>().size(), 1u);
        EXPECT_EQ(all<Shot>().size(), 0u);
        EXPECT_EQ(timeLeft, float(float(before - 0.01) + 5.0));
        int fresh = 0;
        for (Particle *p : all<Particle>()) fresh += p->life == float(8.0f - 0.01);
        EXPECT_EQ(fresh, 70);
        radii.push_back(theTarget->r);
        if (hit == 19) {
            EXPECT_GT(difficulty, 5.0f);
        }
        if (hit >= 20) {
            EXPECT_EQ(difficulty, 5.0f);
        }
    }
    std::vector<int> expected{10, 10, 10, 10, 9, 9, 9, 8, 8, 8, 8, 7,
                              7,  7,  6,  6,  6, 5, 5, 5, 5, 5, 5};
    EXPECT_EQ(radii, expected);
}

TEST_F(Logic, TwoShotsHittingInOneStepBothScoreButOneTargetFollows) {
    emptyScene();
    addPlanet(100, 100, 30);
    Target *target = addTarget(300, 300, 10);
    add(new Shot(300, 300, 0, 0));
    add(new Shot(303, 301, 0, 0));
    timeLeft = 20;
    step();
    EXPECT_EQ(timeLeft, float(float(20 - 0.01) + 10.0));
    EXPECT_EQ(all<Particle>().size(), 140u);
    EXPECT_EQ(all<Shot>().size(), 0u);
    ASSERT_EQ(all<Target>().size(), 1u);
    EXPECT_NE(theTarget, target);
    EXPECT_EQ(theTarget->r, 10);
    EXPECT_EQ(difficulty, float(10.8f - 0.3)); // lowered once
}

TEST_F(Logic, HitParticlesStartAtTheTargetAndAreUpdatedInTheSamePass) {
    emptyScene();
    addTarget(250, 350, 10);
    add(new Shot(251, 350, 0, 0));
    srand(5);
    step();
    auto particles = all<Particle>();
    ASSERT_EQ(particles.size(), 70u);
    bool anyMoving = false;
    // Each particle draws vx, then vy, in the order they join the world.
    srand(5);
    for (Particle *p : particles) {
        EXPECT_EQ(p->life, float(8.0f - 0.01));
        // No planets: the velocity is the one drawn, and one step's move.
        float vx = randomFloat(-100, 100);
        float vy = randomFloat(-100, 100);
        EXPECT_EQ(p->vx, vx);
        EXPECT_EQ(p->vy, vy);
        EXPECT_FLOAT_EQ(p->x, 250 + p->vx * 0.01f);
        EXPECT_FLOAT_EQ(p->y, 350 + p->vy * 0.01f);
        anyMoving = anyMoving || p->vx != 0;
    }
    EXPECT_TRUE(anyMoving);
}

TEST_F(Logic, ShotStillScoresInTheStepItDies) {
    struct Case {
        const char *why;
        float life;
    } cases[] = {{"life runs out", 0.005f}, {"inside a planet", 7.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        emptyScene();
        addPlanet(200, 200, 30);
        addTarget(200, 231, 10); // centre just outside the planet
        // Inside the planet only in the second case; inside the target in both.
        float sy = (c.life < 1) ? 235 : 225;
        Shot *shot = add(new Shot(200, sy, 0, 0));
        shot->life = c.life;
        timeLeft = 10;
        step();
        EXPECT_EQ(timeLeft, float(float(10 - 0.01) + 5.0));
        EXPECT_EQ(all<Particle>().size(), 70u);
        EXPECT_EQ(all<Shot>().size(), 0u);
        unloadGame();
    }
}

//----------------------------------------------------------------------------
// Motion and removal

TEST_F(Logic, PlanetsPullWithRadiusOverDistanceSquaredUsingLastStepsVelocity) {
    emptyScene();
    addTarget(700, 550, 5);
    addPlanet(300, 200, 30);
    Particle *p = add(new Particle(200, 200, 0, 0));
    step();
    // 30 * 130000 / 100^2 = 390 px/s^2, for 0.01 s.
    EXPECT_EQ(p->x, 200.0f); // moved with the velocity from before the step
    EXPECT_FLOAT_EQ(p->vx, 3.9f);
    EXPECT_EQ(p->vy, 0.0f);
    step();
    EXPECT_FLOAT_EQ(p->x, 200.039f);

    // Two equal planets on either side cancel exactly.
    addPlanet(100, 200, 30);
    Shot *s = add(new Shot(200, 400, 0, 0));
    Particle *q = add(new Particle(200, 200, 0, 0));
    step();
    // Each planet's share is stored as float in turn, so the two pulls
    // cancel only to within a float's rounding.
    EXPECT_NEAR(q->vx, 0.0f, 1e-6);
    EXPECT_NEAR(s->vx, 0.0f, 1e-6);
    EXPECT_LT(s->vy, -1.0f); // pulled up toward both planets
}

// Each step of the law in its own width: floats for the differences, the
// squared distance and the root; double for the pull, its share and the
// move, each stored back as float. In these two cases doing any one of
// those steps in the other width gives a different float.
TEST_F(Logic, MotionLawKeepsTheWidthOfEachStep) {
    struct Case {
        float x, y, vx, vy;  // the mover, with life 1.5
        float px, py, pr;    // the planet
        float nx, ny, nvx, nvy;
    } cases[] = {
        {72, 34.5f, 25, -362, 356, 339, 53,
         0x1.21p+6f, 0x1.ee147ap+4f, 0x1.94563cp+4f, -0x1.69b59ap+8f},
        {203.95f, 95.85f, -482, 495, 98, 206, 55,
         0x1.8e428ep+7f, 0x1.933332p+6f, -0x1.e41f3ap+8f, 0x1.f134c4p+8f},
    };
    for (const Case &c : cases) {
        for (bool particle : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (particle ? " particle" : " shot"));
            emptyScene();
            addTarget(700, 550, 5);
            addPlanet(c.px, c.py, int(c.pr));
            Thing *t;
            float *life;
            if (particle) {
                Particle *p = add(new Particle(c.x, c.y, c.vx, c.vy));
                t = p;
                life = &p->life;
            } else {
                Shot *s = add(new Shot(c.x, c.y, c.vx, c.vy));
                t = s;
                life = &s->life;
            }
            *life = 1.5f;
            step();
            EXPECT_EQ(t->x, c.nx);
            EXPECT_EQ(t->y, c.ny);
            EXPECT_EQ(t->vx, c.nvx);
            EXPECT_EQ(t->vy, c.nvy);
            EXPECT_EQ(*life, 0x1.7d70a4p+0f); // 1.49
            unloadGame();
        }
    }
}

// With dt = 1/64 the life runs down exactly: the step that reaches 0 is not
// the last, the one that goes below is.
TEST_F(Logic, LifeReachingExactlyZeroStillLivesThatStep) {
    dt = 1.0 / 64;
    struct Case {
        bool particle;
        int stepsToZero;
    } cases[] = {{false, 448}, {true, 512}}; // 7.0 and 8.0 seconds
    for (const Case &c : cases) {
        SCOPED_TRACE(c.particle ? "particle" : "shot");
        emptyScene();
        addTarget(700, 550, 5);
        Thing *t = c.particle ? static_cast<Thing *>(add(new Particle(100, 100, 0, 0)))
                              : static_cast<Thing *>(add(new Shot(100, 100, 0, 0)));
        steps(c.stepsToZero);
        ASSERT_TRUE(inWorld(t));
        float life = c.particle ? static_cast<Particle *>(t)->life : static_cast<Shot *>(t)->life;
        EXPECT_EQ(life, 0.0f);
        step();
        EXPECT_FALSE(inWorld(t));
        unloadGame();
    }
}

TEST_F(Logic, DeadObjectsAreTakenOutOfTheWorldInTheirStep) {
    emptyScene();
    Planet *planet = addPlanet(200, 200, 30);
    Target *target = addTarget(700, 550, 5);
    Particle *inPlanet = add(new Particle(200, 215, 0, 0));
    Particle *onRim = add(new Particle(230, 200, -500, 0)); // rim is outside
    Particle *expiring = add(new Particle(500, 500, 0, 0));
    expiring->life = 0.005f;
    Shot *expiringShot = add(new Shot(500, 100, 0, 0));
    expiringShot->life = 0.01f;
    Shot *flying = add(new Shot(600, 100, 50, 0));
    Gun *gun = add(new Gun(400, 300));
    step();
    EXPECT_TRUE(inWorld(planet));
    EXPECT_TRUE(inWorld(target));
    EXPECT_TRUE(inWorld(gun));
    EXPECT_TRUE(inWorld(flying));
    EXPECT_TRUE(inWorld(onRim));
    EXPECT_FALSE(inWorld(inPlanet));
    EXPECT_FALSE(inWorld(expiring));
    // 0.01f - 0.01, in double, is just below zero.
    EXPECT_FALSE(inWorld(expiringShot));
    EXPECT_EQ(world.size(), 5u);
    // onRim moved inside the planet: it dies at the start of the next step.
    step();
    EXPECT_FALSE(inWorld(onRim));
}

TEST_F(Logic, AStepThatCreatesNothingAllocatesNothing) {
    setupGame();
    theTarget->x = 790;
    theTarget->y = 590;
    theTarget->r = 1;
    for (int i = 0; i < 300; i++) add(new Particle(float(i), 10, 0, 0));
    for (int i = 0; i < 10; i++) add(new Shot(10, float(20 + 10 * i), 0, 0));
    mouse_x = 100;
    mouse_y = 100;
    long before = allocationsMade();
    steps(5);
    EXPECT_EQ(allocationsMade() - before, 0);
}

//----------------------------------------------------------------------------
// The gun

class GunTest : public Logic {
protected:
    Gun *gun = nullptr;
    void SetUp() override {
        Logic::SetUp();
        emptyScene(); // no planets: nothing pulls
        addTarget(700, 550, 5);
        gun = add(new Gun(400, 300));
        aimAt(400, 500);
        step();
    }
    void aimAt(int x, int y) {
        mouse_x = x;
        mouse_y = y;
    }
    // Holds the buttons for n steps.
    void hold(int buttons, int n) {
        mouse_b = buttons;
        steps(n);
    }
};

TEST_F(GunTest, ChargeGrowsBySevenPerStepUpToFiveHundred) {
    struct Case {
        int held;
        float power;
    } cases[] = {{1, 0}, {2, 7}, {11, 70}, {72, 497}, {73, 500}, {200, 500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        hold(1, c.held);
        EXPECT_TRUE(gun->charging);
        EXPECT_EQ(gun->power, c.power);
        EXPECT_TRUE(all<Shot>().empty()) << "no shot while the button is held";
        hold(0, 1);
        EXPECT_FALSE(gun->charging);
        EXPECT_EQ(gun->power, 0.0f);
        auto shots = all<Shot>();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_FLOAT_EQ(std::hypot(shots[0]->vx, shots[0]->vy), c.power);
        delete shots[0];
        world.remove(shots[0]);
    }
}

TEST_F(GunTest, OneStepPressFiresAShotOfSpeedZeroFromTheMuzzle) {
    hold(1, 1);
    hold(0, 1);
    auto shots = all<Shot>();
    ASSERT_EQ(shots.size(), 1u);
    Shot *s = shots[0];
    EXPECT_EQ(world.back(), s);
    EXPECT_EQ(s->vx, 0.0f);
    EXPECT_EQ(s->vy, 0.0f);
    // Aim straight down: the muzzle is 16 px below the centre.
    EXPECT_EQ(s->x, 400.0f);
    EXPECT_EQ(s->y, 316.0f);
    // Updated in the step it was fired.
    EXPECT_EQ(s->life, float(7.0f - 0.01));
}

TEST_F(GunTest, ShotFliesAlongTheAimWithTheMuzzleSixteenPixelsOut) {
    struct Case {
        int mx, my;
        float ux, uy; // unit aim
    } cases[] = {{400, 300, 0, 1},  // pointer on the centre: straight down
                 {400, 450, 0, 1},  {550, 300, 1, 0},
                 {400, 100, 0, -1}, {250, 300, -1, 0},
                 {500, 400, 0.70710678f, 0.70710678f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my);
        aimAt(c.mx, c.my);
        hold(1, 11); // power 70
        hold(0, 1);
        auto shots = all<Shot>();
        ASSERT_EQ(shots.size(), 1u);
        Shot *s = shots[0];
        EXPECT_NEAR(s->vx, 70 * c.ux, 1e-3);
        EXPECT_NEAR(s->vy, 70 * c.uy, 1e-3);
        // Muzzle, then one step's flight at 70 px/s.
        EXPECT_NEAR(s->x, 400 + 16.7f * c.ux, 1e-3);
        EXPECT_NEAR(s->y, 300 + 16.7f * c.uy, 1e-3);
        delete s;
        world.remove(s);
    }
    aimAt(400, 300);
    step();
    EXPECT_EQ(gun->angle, 0.0f);
}

// The charge is summed in double, the aim is the single-precision arc
// tangent, and the firing direction's cosine and sine are taken in double;
// at 75 steps a second and with this oblique pointer each of them done in
// the other width gives a different float.
TEST_F(GunTest, ChargeAimAndFireKeepTheirWidths) {
    dt = 1.0 / 75;
    aimAt(22, 0);
    hold(1, 4); // three steps of charge
    EXPECT_EQ(gun->power, 28.0f);
    EXPECT_EQ(gun->angle, 0x1.1eee84p+1f);
    hold(0, 1);
    auto shots = all<Shot>();
    ASSERT_EQ(shots.size(), 1u);
    // From the muzzle at 28 px/s, then the firing step's flight.
    EXPECT_EQ(shots[0]->x, 0x1.832ccap+8f);
    EXPECT_EQ(shots[0]->y, 0x1.21d246p+8f);
    EXPECT_EQ(shots[0]->vx, -0x1.5ee9d4p+4f);
    EXPECT_EQ(shots[0]->vy, -0x1.1680b6p+4f);
}

TEST_F(GunTest, ShotUsesTheAimOfTheStepBeforeItIsFired) {
    aimAt(600, 300); // right
    hold(1, 11);
    aimAt(400, 100); // up, seen only in the firing step
    hold(0, 1);
    auto shots = all<Shot>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0]->vx, 70, 1e-3);
    EXPECT_NEAR(shots[0]->vy, 0, 1e-3);
    EXPECT_NEAR(gun->angle, -3.14159265f, 1e-6); // the gun itself now aims up
}

TEST_F(GunTest, RightButtonFiresAndReleasingItStartsANewCharge) {
    hold(1, 21); // power 140
    hold(3, 1);  // right button joins: fires
    auto shots = all<Shot>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0]->vy, 140, 1e-3);
    EXPECT_FALSE(gun->charging);
    hold(3, 5); // still both: nothing more
    EXPECT_EQ(all<Shot>().size(), 1u);
    EXPECT_FALSE(gun->charging);
    hold(1, 1); // right released, left still down: a new charge at 0
    EXPECT_TRUE(gun->charging);
    EXPECT_EQ(gun->power, 0.0f);
    hold(1, 1);
    EXPECT_EQ(gun->power, 7.0f);
    hold(2, 1); // right alone fires too
    EXPECT_EQ(all<Shot>().size(), 2u);
}

TEST_F(GunTest, ShotsFromAMuzzleInsideAPlanetDieAtOnce) {
    addPlanet(400, 330, 30); // covers the muzzle when aiming down
    hold(1, 30);
    hold(0, 1);
    EXPECT_TRUE(all<Shot>().empty());
    EXPECT_TRUE(inWorld(gun));
}

//----------------------------------------------------------------------------
// One pass of the main loop

// Logs the steps and frames it takes part in.
class Probe : public Thing {
public:
    explicit Probe(std::string *log) : log(log) { x = y = 0; }
    void update() override { *log += 'S'; }
    void draw() override { *log += 'F'; }

private:
    std::string *log;
};

class Loop : public Logic {
protected:
    std::string log; // S a step, F a frame, P the pause after it
    std::vector<unsigned> rests;
    BITMAP *realScreen = nullptr;

    void SetUp() override {
        Logic::SetUp();
        buffer = create_bitmap(WINDOW_W, WINDOW_H);
        realScreen = screen;
        screen = create_bitmap(WINDOW_W, WINDOW_H);
        recordRests(&rests, [this] { log += 'P'; });
        emptyScene();
        addTarget(700, 550, 5);
        add(new Probe(&log));
    }
    void TearDown() override {
        stopRecordingRests();
        ticks = 0;
        destroy_bitmap(screen);
        screen = realScreen;
        destroy_bitmap(buffer);
        buffer = nullptr;
        Logic::TearDown();
    }
    bool pass() { return mainLoopPass(gameOver, newTarget); }
};

// As after a slow frame: every step due, then one frame and its pause.
TEST_F(Loop, RunsEveryDueStepThenOneFrame) {
    for (int due : {1, 3}) {
        SCOPED_TRACE(due);
        log.clear();
        rests.clear();
        ticks = due;
        EXPECT_TRUE(pass());
        EXPECT_EQ(log, std::string(due, 'S') + "FP");
        EXPECT_EQ(ticks.load(), 0);
        EXPECT_EQ(rests, std::vector<unsigned>{1});
    }
}

// With no step due a pass waits for the timer (here a thread that counts one
// step a little later), then runs that step before its frame.
TEST_F(Loop, PassWithNoStepDueWaitsForOne) {
    ticks = 0;
    std::thread timer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bumpTicks();
    });
    EXPECT_TRUE(pass());
    timer.join();
    EXPECT_EQ(log, "SFP");
    EXPECT_EQ(ticks.load(), 0);
}

// The end flag is looked at only at the top of a pass: the steps still due
// after the one that set it run, and their frame is shown; the next pass
// then ends the loop without running a step or waiting.
TEST_F(Loop, EndFlagEndsTheLoopOnlyAtTheTopOfTheNextPass) {
    timeLeft = 0.005f; // below zero after the first step
    ticks = 3;
    EXPECT_TRUE(pass());
    EXPECT_TRUE(gameOver);
    EXPECT_EQ(log, "SSSFP");
    ticks = 1;
    EXPECT_FALSE(pass());
    EXPECT_EQ(log, "SSSFP");
    EXPECT_EQ(ticks.load(), 1);
}

} // namespace
