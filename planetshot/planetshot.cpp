#include "planetshot.h"

#include "pads.h"
#include "platform.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

//----------------------------------------------------------------------------
// Globals
//----------------------------------------------------------------------------

BITMAP *buffer = nullptr;
std::atomic<int> ticks{0};
std::atomic<bool> closeRequested{false};
double dt = 1.0 / FALLBACK_RATE;
std::list<Thing *> world;
Target *theTarget = nullptr;
Planet **planets = nullptr;
int planetCount = 0;
float timeLeft = START_TIME;
float difficulty = START_DIFFICULTY;

//----------------------------------------------------------------------------
// Timer and random numbers
//----------------------------------------------------------------------------

void bumpTicks() { ticks.fetch_add(1); }
void requestClose() { closeRequested = true; }

void initRandom() { srand(time(NULL)); }

// The game's arithmetic expects 15-bit random values; glibc's rand() is
// wider, so it is narrowed here.
static int nextRandom() { return rand() % (RANDOM_MAX + 1); }

int randomInt(long a, long b) { return int(a + nextRandom() % (b - a + 1)); }

float randomFloat(float a, float b) {
    return a + (nextRandom() / static_cast<float>(RANDOM_MAX)) * (b - a);
}

int stepRate(int refreshRate) { return refreshRate == 0 ? FALLBACK_RATE : refreshRate; }

//----------------------------------------------------------------------------
// Scene objects
//----------------------------------------------------------------------------

Thing::Thing() : alive(true) {}
void Thing::draw() {}
void Thing::update() {}
bool Thing::isAlive() { return alive; }

// Planet ---------------------------------------------------------------------

Planet::Planet(float x, float y, int r) : r(float(r)) {
    this->x = x;
    this->y = y;
}

bool Planet::inside(float px, float py) {
    float d2 = (px - x) * (px - x) + (py - y) * (py - y);
    return r * r > d2;
}

void Planet::draw() {
    int cx = int(x), cy = int(y), radius = int(r);
    circlefill(buffer, cx, cy, radius, makecol(0, 0, 200));
    circlefill(buffer, cx - HIGHLIGHT_OFFSET, cy - HIGHLIGHT_OFFSET, radius - HIGHLIGHT_SHRINK,
               makecol(20, 20, 230));
}

// Target ---------------------------------------------------------------------

// The picture is built once: alternating white and red rings, white outside,
// on a black square.
Target::Target(float x, float y, int r) : r(r) {
    this->x = x;
    this->y = y;
    image = create_bitmap(2 * r + 1, 2 * r + 1);
    clear_to_color(image, makecol(0, 0, 0));
    int white = makecol(255, 255, 255), red = makecol(255, 0, 0);
    int colour = white;
    for (int n = r; n > 0; n -= RING_WIDTH) {
        circlefill(image, r, r, n, colour);
        colour = (colour == white) ? red : white;
    }
}

Target::~Target() { destroy_bitmap(image); }

// Opaque copy: the black corners cover what lies beneath.
void Target::draw() {
    blit(image, buffer, 0, 0, int(x) - r, int(y) - r, 2 * r + 1, 2 * r + 1);
}

void Target::update() {}

// Deliberately ignores alive: two shots in one step both score.
bool Target::inside(float px, float py) {
    float d2 = (px - x) * (px - x) + (py - y) * (py - y);
    if (r * r > d2) {
        alive = false;
        return true;
    }
    return false;
}

// Gun ------------------------------------------------------------------------

Gun::Gun(float x, float y) : charging(false) {
    this->x = x;
    this->y = y;
    power = 0;
    angle = 0; // the first update aims before anything is drawn
    sprite = create_bitmap(GUN_SIZE, GUN_SIZE);
    // rotate_sprite leaves out the mask colour: magenta in high and true
    // colour, index 0 at 8 bits, where magenta would show as a square.
    int background = (bitmap_color_depth(sprite) == 8) ? bitmap_mask_color(sprite)
                                                         : makecol(255, 0, 255);
    clear_to_color(sprite, background);
    circlefill(sprite, GUN_HALF, GUN_HALF, GUN_RIM_RADIUS, makecol(0, 0, 0));
    circlefill(sprite, GUN_HALF, GUN_HALF, GUN_BODY_RADIUS, makecol(255, 255, 0));
    // The barrel points to +x; its far end is clipped by the sprite's edge.
    rectfill(sprite, GUN_HALF, GUN_HALF - BARREL_HALF_WIDTH, GUN_SIZE, GUN_HALF + BARREL_HALF_WIDTH,
             makecol(0, 0, 0));
    rectfill(sprite, GUN_HALF + BARREL_INSET, GUN_HALF - BARREL_HALF_WIDTH + BARREL_INSET,
             GUN_SIZE - BARREL_INSET, GUN_HALF + BARREL_HALF_WIDTH - BARREL_INSET,
             makecol(255, 255, 255));
}

Gun::~Gun() { destroy_bitmap(sprite); }

void Gun::update() {
    // Charge while the left button alone is down; anything else fires.
    if (mouse_b == 1) {
        if (!charging) {
            charging = true;
            power = 0;
        } else {
            power = float(power + dt * CHARGE_RATE);
            if (power > MAX_POWER) power = float(MAX_POWER);
        }
    } else if (charging) {
        charging = false;
        // Fired along last step's aim, from the muzzle.
        float c = float(std::cos(angle + HALF_PI));
        float s = float(std::sin(angle + HALF_PI));
        world.push_back(new Shot(x + GUN_HALF * c, y + GUN_HALF * s, c * power, s * power));
        power = 0;
    }

    float dx = mouse_x - x;
    float dy = mouse_y - y;
    angle = -std::atan2(dx, dy);
}

void Gun::draw() {
    // A quarter turn brings the sprite's +x barrel onto the aim.
    float turn = float(angle * FIXED_HALF_TURN / PI + FIXED_QUARTER_TURN);
    rotate_sprite(buffer, sprite, int(x) - GUN_HALF, int(y) - GUN_HALF, ftofix(turn));
    if (power > 0) {
        line(buffer, int(x - power / BAR_SCALE), int(y - BAR_OFFSET), int(x + power / BAR_SCALE),
             int(y - BAR_OFFSET), makecol(255, 0, 0));
    }
}

// Motion shared by shots and particles --------------------------------------

// Every planet pulls; touching one kills. Moves with last step's velocity and
// runs the life down.
static void fall(Thing &t, float &life) {
    float ax = 0, ay = 0;
    for (int i = 0; i < planetCount; i++) {
        Planet *p = planets[i];
        float dx = p->x - t.x;
        float dy = p->y - t.y;
        float d2 = dx * dx + dy * dy;
        float d = std::sqrt(d2);
        float f = float(p->r * GRAVITY / d2);
        ax = float(ax + f * dt * dx / d);
        ay = float(ay + f * dt * dy / d);
        if (p->inside(t.x, t.y)) {
            t.alive = false;
            break;
        }
    }
    t.x = float(t.x + t.vx * dt);
    t.y = float(t.y + t.vy * dt);
    t.vx = t.vx + ax;
    t.vy = t.vy + ay;
    life = float(life - dt);
    if (life < 0) t.alive = false;
}

// Shot -----------------------------------------------------------------------

Shot::Shot(float x, float y, float vx, float vy) : life(SHOT_LIFE) {
    this->x = x;
    this->y = y;
    this->vx = vx;
    this->vy = vy;
}

void Shot::update() {
    fall(*this, life);
    // Tested even when the shot died above: a shot that lands in the target
    // in its last step still scores.
    if (theTarget->inside(x, y)) {
        timeLeft = float(timeLeft + HIT_BONUS);
        alive = false;
        theTarget->alive = false;
        for (int i = 0; i < HIT_PARTICLES; i++) {
            float pvx = randomFloat(-PARTICLE_SPEED, PARTICLE_SPEED);
            float pvy = randomFloat(-PARTICLE_SPEED, PARTICLE_SPEED);
            world.push_back(new Particle(theTarget->x, theTarget->y, pvx, pvy));
        }
    }
}

void Shot::draw() {
    int cx = int(x), cy = int(y);
    circlefill(buffer, cx, cy, SHOT_RADIUS, makecol(255, 255, 0));
    circlefill(buffer, cx, cy, SHOT_CORE_RADIUS, makecol(255, 255, 127));
    putpixel(buffer, cx, cy, makecol(255, 255, 255));
}

// Particle -------------------------------------------------------------------

Particle::Particle(float x, float y, float vx, float vy) : life(PARTICLE_LIFE) {
    this->x = x;
    this->y = y;
    this->vx = vx;
    this->vy = vy;
}

void Particle::update() { fall(*this, life); }

// Fades from violet to black as its life runs out.
void Particle::draw() {
    int v = int(life / PARTICLE_FULL_LIFE * PARTICLE_BRIGHTNESS);
    putpixel(buffer, int(x), int(y), makecol(v / 2, 0, v));
}

//----------------------------------------------------------------------------
// Init: the game's set-up
//----------------------------------------------------------------------------

Target *placeTarget(int radius) {
    for (;;) {
        float tx = randomFloat(TARGET_MARGIN, FIELD_WIDTH - TARGET_MARGIN);
        float ty = randomFloat(TARGET_MARGIN, FIELD_HEIGHT - TARGET_MARGIN);
        theTarget = new Target(tx, ty, radius);
        // Only the centre must be clear of the planets; every planet is asked.
        bool covered = false;
        for (int i = 0; i < planetCount; i++)
            if (planets[i]->inside(tx, ty)) covered = true;
        if (!covered) return theTarget;
        delete theTarget;
    }
}

void setupGame() {
    ticks = 0;
    planets = new Planet *[MAX_PLANETS]();
    timeLeft = START_TIME;
    planetCount = START_PLANETS;
    for (int i = 0; i < planetCount; i++) {
        float px = randomFloat(0, FIELD_WIDTH);
        float py = randomFloat(0, FIELD_HEIGHT);
        int pr = randomInt(PLANET_MIN_RADIUS, PLANET_MAX_RADIUS);
        planets[i] = new Planet(px, py, pr);
        world.push_back(planets[i]);
    }
    world.push_back(placeTarget(FIRST_TARGET_RADIUS));
    world.push_back(new Gun(GUN_X, GUN_Y));
}

//----------------------------------------------------------------------------
// Update: one logic step
//----------------------------------------------------------------------------

void logicStep(bool &gameOver, bool &newTarget) {
    // The clock is tested before this step's hits can add to it.
    timeLeft = float(timeLeft - dt);
    if (timeLeft < 0) gameOver = true;
    if (key[KEY_ESC] || closeRequested) gameOver = true;

    // Objects appended during the pass (shots, particles) are updated in it.
    for (auto it = world.begin(); it != world.end(); ++it) (*it)->update();

    if (!theTarget->isAlive()) newTarget = true;

    for (auto it = world.begin(); it != world.end();) {
        if ((*it)->isAlive()) {
            ++it;
            continue;
        }
        if (*it == theTarget) theTarget = nullptr;
        delete *it;
        it = world.erase(it);
    }

    // However many shots hit, one new target; it goes in front so that it
    // is drawn under everything else.
    if (newTarget) {
        world.push_front(placeTarget(int(difficulty)));
        newTarget = false;
        difficulty = float(difficulty - DIFFICULTY_STEP);
        if (difficulty <= MIN_DIFFICULTY) difficulty = float(MIN_DIFFICULTY);
    }
}

//----------------------------------------------------------------------------
// Draw: one frame
//----------------------------------------------------------------------------

void drawFrame() {
    clear_to_color(buffer, makecol(0, 0, 0));
    for (Thing *t : world) t->draw();
    blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    // The clock goes straight to the screen, never into the buffer.
    textprintf_ex(screen, font, CLOCK_X, CLOCK_Y, makecol(0, 200, 0), 0, "Time: %d",
                  int(timeLeft));
}

//----------------------------------------------------------------------------
// Palette (8-bit displays)
//----------------------------------------------------------------------------

void makePalette(PALETTE pal) {
    // Palette entries hold 6 bits a channel.
    using Channel = unsigned char;
    auto entry = [](int r, int g, int b) {
        return RGB{Channel(r >> 2), Channel(g >> 2), Channel(b >> 2), 0};
    };
    const RGB drawn[] = {
        entry(0, 0, 0),       entry(0, 0, 0),       entry(0, 0, 200),  entry(20, 20, 230),
        entry(255, 255, 255), entry(255, 0, 0),     entry(255, 255, 0), entry(255, 255, 127),
        entry(0, 200, 0),     entry(255, 0, 255),
    };
    constexpr int DRAWN = sizeof drawn / sizeof drawn[0];
    // The particles' (v / 2, 0, v): one entry per 6-bit step of v.
    constexpr int FADE_STEPS = 64;
    for (int i = 0; i < PAL_SIZE; i++) pal[i] = entry(0, 0, 0);
    for (int i = 0; i < DRAWN; i++) pal[i] = drawn[i];
    for (int k = 0; k < FADE_STEPS; k++) pal[DRAWN + k] = RGB{Channel(k / 2), 0, Channel(k), 0};
}

//----------------------------------------------------------------------------
// Main loop: one pass
//----------------------------------------------------------------------------

// The end flag is looked at only here: the steps still due after the one
// that set it run, and their frame is shown, before the loop ends. Every
// step due runs before a frame is drawn, so a slow frame skips frames and
// never slows the game.
bool mainLoopPass(bool &gameOver, bool &newTarget) {
    if (gameOver) return false;
    while (ticks.load() == 0) {
        // busy poll: the only sleep is the pause after each frame
        waitForTick();
    }
    readPads(int(GUN_X), int(GUN_Y));
    while (ticks.load() > 0) {
        ticks.fetch_sub(1);
        logicStep(gameOver, newTarget);
    }
    drawFrame();
    rest(FRAME_PAUSE_MS);
    return true;
}

//----------------------------------------------------------------------------
// Unload
//----------------------------------------------------------------------------

void unloadGame() {
    for (Thing *t : world) delete t;
    world.clear();
    delete[] planets;
    planets = nullptr;
    planetCount = 0;
    theTarget = nullptr;
}
