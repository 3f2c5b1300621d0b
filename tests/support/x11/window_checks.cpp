#include "window_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

// The System V segments a process has attached (on X11 the game's shared
// image of its window), by id: /proc's maps name them /SYSV..., with the id
// as their inode.
std::vector<int> attachedSegments(int pid) {
    std::vector<int> ids;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string address, perms, offset, device, path;
        long inode = 0;
        if (fields >> address >> perms >> offset >> device >> inode >> path &&
            path.rfind("/SYSV", 0) == 0)
            ids.push_back(int(inode));
    }
    return ids;
}

// Those of `ids` that still exist as `creator` made them, once it has
// ended, and are not marked to go with their last user (the server may
// not have let go of a segment yet): left behind for good.
std::vector<int> leftBehind(const std::vector<int> &ids, int creator) {
    std::vector<int> left;
    for (int id : ids) {
        shmid_ds info{};
        if (shmctl(id, IPC_STAT, &info) == 0 && info.shm_cpid == creator &&
            (info.shm_perm.mode & SHM_DEST) == 0)
            left.push_back(id);
    }
    return left;
}

// A binary netpbm file (P5 grey or P6 colour, maxval 255) as an image.
Image readNetpbm(const std::string &path) {
    // Failure is told by an empty Image, which callers notice from its width; there is no separate
    // error value.
    Image img;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.w >> img.h >> maxval;
    // Takes exactly the one whitespace byte that ends the header. Skipping whitespace with >>
    // would also swallow first pixels whose bytes happen to look like blanks.
    in.get();
    const bool grey = magic == "P5";
    if (!in || (!grey && magic != "P6") || maxval != 255) return Image{};
    for (int i = 0; i < img.w * img.h; i++) {
        unsigned char c[3] = {};
        in.read(reinterpret_cast<char *>(c), grey ? 1 : 3);
        img.px.push_back(grey ? Rgb{c[0], c[0], c[0]} : Rgb{c[0], c[1], c[2]});
    }
    // A file with fewer pixels than its header promises leaves the stream failed, so the partly
    // filled image is dropped as a whole.
    return in ? img : Image{};
}

// Opacity at which the icon's mask is cut; pixels close to it may go either
// way.
const int HALF_OPAQUE = 128;
// With 128 and 64, an alpha of 192 or more must be set in the mask, one below 64 must be clear,
// and 64 to 191 is not judged.
const int MASK_MARGIN = 64;

// How long a game may take to end once Esc is held, and the least time
// before its own end that tells an end asked for from it.
const double ESC_WAIT = 20;
// askedEndWait fails the test when less than this is left before the game's own end.
const double MIN_END_WAIT = 2;

}  // namespace

namespace {

// The Name of a desktop entry's main group.
std::string entryName(const std::string &path) {
    // Takes the first line that starts with "Name=". A translated entry such as "Name[de]=" does
    // not match, because the equals sign must follow at once.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Name=", 0) == 0) return line.substr(5);
    return "";
}

// A PAM of 8-bit RGB_ALPHA tuples as _NET_WM_ICON's ARGB cardinals.
std::vector<unsigned long> readPamAsArgb(const std::string &path, int *w, int *h) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<unsigned long> argb;
    *w = *h = 0;
    int depth = 0;
    // The header is read as lines of key and value in whatever order they come; keys not asked for
    // here are passed over. The pixels start right after the ENDHDR line.
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH") words >> *w;
        if (key == "HEIGHT") words >> *h;
        if (key == "DEPTH") words >> depth;
    }
    if (depth != 4) return argb;
    for (int i = 0; i < *w * *h; i++) {
        unsigned char p[4] = {};
        in.read(reinterpret_cast<char *>(p), 4);
        // The file's order is R, G, B, A, while the property wants alpha on top: bytes 10 20 30 ff
        // (hex) become ff102030. Alpha is widened before the shift, since ff moved up 24 places
        // does not fit a signed int.
        argb.push_back((unsigned long)p[3] << 24 | p[0] << 16 | p[1] << 8 | p[2]);
    }
    return in ? argb : std::vector<unsigned long>{};
}

// The widths that the smallest and the largest icon in _NET_WM_ICON must have.
const int SMALLEST_ICON = 16, LARGEST_ICON = 64;

// The EWMH side of expectIdentity, on the running game.
void expectDesktopIdentity(XSession &x, const GameWindow &game, const std::string &iconPpm) {
    std::string type, bytes;
    std::vector<unsigned long> longs;
    EXPECT_TRUE(x.windowProperty("_NET_WM_PID", &type, &bytes, &longs)) << "no _NET_WM_PID";
    EXPECT_EQ(type, "CARDINAL");
    // Compares the whole list, so a second item beside the process id fails too.
    EXPECT_EQ(longs, std::vector<unsigned long>{(unsigned long)x.pid()});

    // The buffer starts zeroed and its last byte is kept out of the call, so the name stays
    // terminated even if it is cut.
    char host[HOST_NAME_MAX + 1] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_TRUE(x.windowProperty("WM_CLIENT_MACHINE", &type, &bytes, &longs));
    EXPECT_EQ(type, "STRING");
    EXPECT_EQ(bytes, host);

    // The desktop entry is the reference for both title properties, so the menu and the title bar
    // show the same name.
    const std::string title = entryName(game.desktopEntry);
    ASSERT_FALSE(title.empty()) << "no Name in " << game.desktopEntry;
    EXPECT_TRUE(x.windowProperty("_NET_WM_NAME", &type, &bytes, &longs)) << "no _NET_WM_NAME";
    EXPECT_EQ(type, "UTF8_STRING");
    EXPECT_EQ(bytes, title);
    EXPECT_TRUE(x.windowProperty("WM_NAME", &type, &bytes, &longs));
    EXPECT_EQ(bytes, title);

    ASSERT_TRUE(x.windowProperty("_NET_WM_ICON", &type, &bytes, &longs)) << "no _NET_WM_ICON";
    EXPECT_EQ(type, "CARDINAL");
    // Keeps the trailing slash. For a path without one, npos + 1 wraps to 0 and the folder is
    // empty, which makes the names below relative to the current folder.
    const std::string folder = iconPpm.substr(0, iconPpm.rfind('/') + 1);
    std::vector<int> sizes;
    // The property is a row of icons, each a width, a height and then width x height pixels. A 16
    // x 16 icon takes 2 + 256 = 258 items, so the next one's width is at index 258.
    for (size_t at = 0; at + 2 <= longs.size();) {
        const int w = int(longs[at]), h = int(longs[at + 1]);
        // Must come before the slice below, which would otherwise run past the end of longs.
        ASSERT_LE(at + 2 + size_t(w) * h, longs.size()) << "an icon cut short";
        sizes.push_back(w);
        SCOPED_TRACE("icon of " + std::to_string(w));
        EXPECT_EQ(w, h);
        int pw = 0, ph = 0;
        std::vector<unsigned long> drawn =
            readPamAsArgb(folder + "net_wm_icon_" + std::to_string(w) + ".pam", &pw, &ph);
        // A rendering that cannot be opened leaves pw at 0, which no real icon width matches.
        ASSERT_EQ(pw, w) << "no rendering of this size";
        std::vector<unsigned long> shown(longs.begin() + at + 2, longs.begin() + at + 2 + w * h);
        int wrong = 0;
        // Xlib widens each 32-bit item to a long, with the sign.
        const unsigned long ITEM_BITS = 0xffffffff;
        // Where long has 64 bits, an opaque pixel ff102030 arrives as ffffffffff102030; masking
        // brings it back to the 32 bits that readPamAsArgb gives.
        for (size_t i = 0; i < shown.size(); i++) wrong += (shown[i] & ITEM_BITS) != drawn[i];
        EXPECT_EQ(wrong, 0) << "pixels unlike the rendering";
        at += 2 + size_t(w) * h;
    }
    ASSERT_GE(sizes.size(), 3u) << "_NET_WM_ICON holds too few sizes";
    EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), SMALLEST_ICON);
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), LARGEST_ICON);
}

}  // namespace

// Checks the WM_CLASS pair, the icon with its mask, the EWMH properties and the focus on one
// running game, then ends it. The focus is waited for last because the Esc that follows is a key
// the window must receive.
void expectIdentity(const GameWindow &game, const std::string &iconPpm,
                    const std::string &iconPgm, const DesktopSetUp &setUp) {
    XSession x;
    // Declared after the session, so it is destroyed before it: a desktop goes while the X server
    // it runs on is still there.
    std::shared_ptr<void> desktop = setUp ? setUp(x) : nullptr;
    startOnDesktop(x, game);
    if (::testing::Test::HasFatalFailure()) return;
    auto names = x.windowClass();
    EXPECT_EQ(names.first, game.name);
    EXPECT_EQ(names.second, game.name);

    // The same icon in two files: the colours in one, the opacity as grey levels in the other.
    Image colours = readNetpbm(iconPpm), opacity = readNetpbm(iconPgm);
    ASSERT_GT(colours.w, 0) << iconPpm;
    ASSERT_EQ(opacity.w, colours.w) << iconPgm;
    Image icon;
    std::vector<bool> mask;
    ASSERT_TRUE(x.windowIcon(&icon, &mask)) << "the window carries no icon";
    ASSERT_EQ(icon.w, colours.w);
    ASSERT_EQ(icon.h, colours.h);
    // opaque counts pixels that must show, the other two count disagreements. Pixels in the margin
    // around half opacity enter none of them.
    int wrongColour = 0, wrongMask = 0, opaque = 0;
    for (int i = 0; i < icon.w * icon.h; i++) {
        int alpha = opacity.px[i].r;
        if (alpha >= HALF_OPAQUE + MASK_MARGIN) {
            opaque++;
            wrongMask += !mask[i];
            // Colour is compared where the mask shows the pixel, so one missing from the mask
            // counts as a mask error and not twice.
            wrongColour += mask[i] && icon.px[i] != colours.px[i];
        } else if (alpha < HALF_OPAQUE - MASK_MARGIN) {
            wrongMask += mask[i];
        }
    }
    // Without this, a rendering that is nearly all transparent would leave almost nothing to
    // compare and still pass.
    EXPECT_GT(opaque, icon.w * icon.h / 2);
    EXPECT_EQ(wrongMask, 0);
    EXPECT_EQ(wrongColour, 0);
    expectDesktopIdentity(x, game, iconPpm);
    ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
    EXPECT_EQ(quitWithEsc(x, game), 0) << x.stderrText();
}

// How long to wait for an end that was asked for, cut short at the moment the game would end by
// itself. Launched at 100 with ownEnd 30, and asked at 115 with a timeout of 20, it gives min(20,
// 15) = 15 s. An ownEnd of 0 or less means there is no such moment, and the timeout stands.
double askedEndWait(const XSession &x, const GameWindow &game, double timeout) {
    if (game.ownEnd <= 0) return timeout;
    const double wait = std::min(timeout, x.launchedAt() + game.ownEnd - now());
    EXPECT_GT(wait, MIN_END_WAIT) << "too late to tell the end asked for from the game's own";
    // Once the game's own end has passed the difference is negative; the caller gets 0 beside the
    // failure already recorded.
    return std::max(wait, 0.0);
}

// The returned status is the caller's to judge: expectIdentity wants 0.
int quitWithEsc(XSession &x, const GameWindow &game) {
    return x.holdKeyUntilExit(XK_Escape, askedEndWait(x, game, ESC_WAIT));
}

// Returns nothing because gtest's ASSERT needs a void function; after a failure the session may
// have no game or no window.
void startOnDesktop(XSession &x, const GameWindow &game) {
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    ASSERT_TRUE(x.launch(game.exe));
    ASSERT_TRUE(x.waitForWindow(game.w, game.h, 30, 0.3)) << x.stderrText();
    // A player's pointer rests over the window; at 8 bits the window's own
    // colour map is shown while it does.
    x.movePointer(game.w / 2, game.h / 2 + 60);
    sleepSeconds(0.3);
}

namespace {
// A channel kept to `bits` bits, as the screen shows it on 0..255.
int keep(int v, int bits) {
    // For 5 bits top is 31: 200 >> 3 is 25, and 25 * 255 / 31 gives 205. Full intensity comes back
    // as 255 and zero stays 0.
    int top = (1 << bits) - 1;
    return (v >> (8 - bits)) * 255 / top;
}
// A channel on one of `levels` steps of the library's colour cube.
int cube(int v, int levels) { return v * (levels - 1) / 255 * 255 / (levels - 1); }
}  // namespace

// The tolerance holds for each channel on its own and includes its limit; 0 asks for equality.
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Gives the 0..255 colour expected on a screen of this depth. {200, 200, 200} becomes {205, 202,
// 205} at 16 bits, with 5, 6 and 5 bits a channel. At 8 bits with a palette each channel keeps 6
// bits; without one the colour falls on an 8 x 8 x 4 cube, where it becomes {182, 182, 170}. Other
// depths leave it as it is.
Rgb shownAs(Rgb c, int depth, bool palette) {
    if (depth == 16) return {keep(c.r, 5), keep(c.g, 6), keep(c.b, 5)};
    if (depth == 8 && palette) return {keep(c.r, 6), keep(c.g, 6), keep(c.b, 6)};
    if (depth == 8) return {cube(c.r, 8), cube(c.g, 8), cube(c.b, 4)};
    return c;
}

namespace {
// At 24 bits shownAs changes nothing, so the match must be exact; the reduced depths allow for the
// rounding of scaled channels.
int toleranceAt(int depth) { return depth == 24 ? 0 : SCALE_ROUNDING; }

// Pixels of `shown` that show each colour of `mustShow` at `depth`.
std::vector<int> foundOf(const Image &shown, const std::vector<Rgb> &mustShow, int depth,
                         bool palette) {
    // The counts follow the order of mustShow. A pixel adds to every colour it is near, so two
    // colours that a low depth makes alike both count it.
    std::vector<int> found(mustShow.size(), 0);
    for (const Rgb &p : shown.px)
        for (size_t i = 0; i < mustShow.size(); i++)
            found[i] += near(p, shownAs(mustShow[i], depth, palette), toleranceAt(depth));
    return found;
}
}  // namespace

// Checks both ways: each pixel must be near one of `colours`, and each colour of mustShow must
// have at least minPixels pixels. With lightAllowed, pixels bright in all three channels pass
// without being listed.
void expectColours(const Image &shown, const std::vector<Rgb> &colours,
                   const std::vector<Rgb> &mustShow, int depth, bool palette, int minPixels,
                   bool lightAllowed) {
    ASSERT_GT(shown.w, 0);
    // The limit is reduced like the pixels it is compared with: at 16 bits 128 becomes {131, 129,
    // 131}.
    const Rgb light = shownAs({128, 128, 128}, depth, palette);
    int foreign = 0;
    Rgb firstForeign{};
    for (const Rgb &p : shown.px) {
        bool known = lightAllowed && p.r >= light.r && p.g >= light.g && p.b >= light.b;
        for (const Rgb &c : colours)
            known = known || near(p, shownAs(c, depth, palette), toleranceAt(depth));
        // Counts each foreign pixel but keeps the first one alone, for the message.
        if (!known && foreign++ == 0) firstForeign = p;
    }
    EXPECT_EQ(foreign, 0) << "colours the game does not draw, first " << firstForeign;
    const std::vector<int> found = foundOf(shown, mustShow, depth, palette);
    for (size_t i = 0; i < mustShow.size(); i++)
        EXPECT_GE(found[i], minPixels) << "colour " << mustShow[i] << " hardly shown";
}

// Grabs until every colour of mustShow has enough pixels. When time runs out it returns the last
// grab, not an empty one, so that a check on it can tell what was missing. At least one grab is
// made, even with a timeout of 0.
Image grabShowing(XSession &x, int w, int h, const std::vector<Rgb> &mustShow, int depth,
                  bool palette, int minPixels, double timeout) {
    for (const double end = now() + timeout;; sleepSeconds(0.02)) {
        Image shown = x.grab(0, 0, w, h);
        const std::vector<int> found = foundOf(shown, mustShow, depth, palette);
        // The width is tested as well because all_of holds for an empty list, which would let a
        // failed grab pass.
        const bool all = shown.w > 0 && std::all_of(found.begin(), found.end(),
                                                    [&](int n) { return n >= minPixels; });
        if (all || now() >= end) return shown;
    }
}

void expectOrderlyEndWhenDisplayIsLost(const GameWindow &game, const std::vector<double> &delays,
                                       const Moment &reached, double reachTimeout) {
    const size_t n = delays.size();
    std::vector<std::unique_ptr<XSession>> runs;
    for (size_t i = 0; i < n; i++) {
        runs.push_back(std::make_unique<XSession>());
        ASSERT_TRUE(runs[i]->ok()) << "Xvfb did not start";
        ASSERT_TRUE(runs[i]->launch(game.exe));
    }
    for (auto &x : runs) ASSERT_TRUE(x->waitForWindow(game.w, game.h, 30, 0)) << x->stderrText();

    std::vector<double> killAt(n, -1);
    std::vector<std::string> names(n);
    std::vector<std::vector<int>> segments(n);
    size_t killed = 0;
    const double giveUp = now() + reachTimeout + 10;
    while (killed < n && now() < giveUp) {
        for (size_t i = 0; i < n; i++) {
            XSession &x = *runs[i];
            if (!x.ok()) continue;
            if (killAt[i] < 0 && (!reached || reached(x, int(i)))) killAt[i] = now() + delays[i];
            if (killAt[i] >= 0 && now() >= killAt[i]) {
                ASSERT_TRUE(x.running()) << "run " << i << " ended before the display was lost: "
                                         << x.stderrText();
                names[i] = x.displayName();
                segments[i] = attachedSegments(x.pid());
                x.killServer();
                killed++;
            }
        }
        sleepSeconds(0.01);
    }
    ASSERT_EQ(killed, n) << "the moment to lose the display never came";
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE("run " + std::to_string(i) + ", " + std::to_string(delays[i]) + " s");
        EXPECT_EQ(runs[i]->waitExit(10), 1);
        EXPECT_EQ(runs[i]->stderrText(), game.name + ": lost the display " + names[i] +
                                             ": the connection to the X server was closed\n");
        // The window's shared image goes with the game, though it never
        // shut the library down.
        EXPECT_FALSE(segments[i].empty()) << "the game showed its window through no shared image";
        EXPECT_TRUE(leftBehind(segments[i], runs[i]->pid()).empty()) << "a shared image left behind";
    }
}

namespace {

// Runs side by side, each on its own display: once `reached(session, i)`
// holds (or at once when it is null) and `delays[i]` s more have passed,
// act(session, i) is called, the moment going to actedAt[i]. Each run must
// still be going then.
using Act = std::function<void(XSession &, int)>;
// The sessions go into the caller's `runs`, so the games outlive this call and their ends can be
// examined afterwards. An ASSERT here can leave some runs not acted on and their actedAt at -1.
void actSideBySide(const GameWindow &game, std::vector<std::unique_ptr<XSession>> &runs,
                   const std::vector<double> &delays, const Moment &reached, double reachTimeout,
                   const Act &act, std::vector<double> *actedAt) {
    const size_t n = delays.size();
    for (size_t i = 0; i < n; i++) {
        runs.push_back(std::make_unique<XSession>());
        ASSERT_TRUE(runs[i]->ok()) << "Xvfb did not start";
        ASSERT_TRUE(runs[i]->launch(game.exe));
    }
    for (auto &x : runs) ASSERT_TRUE(x->waitForWindow(game.w, game.h, 30, 0)) << x->stderrText();
    std::vector<double> actAt(n, -1);
    actedAt->assign(n, -1);
    size_t acted = 0;
    const double giveUp = now() + reachTimeout + 10;
    while (acted < n && now() < giveUp) {
        for (size_t i = 0; i < n; i++) {
            XSession &x = *runs[i];
            // Those acted on are watched for their end, which goes to endedAt().
            if ((*actedAt)[i] >= 0) {
                x.running();
                continue;
            }
            if (actAt[i] < 0 && (!reached || reached(x, int(i)))) actAt[i] = now() + delays[i];
            if (actAt[i] >= 0 && now() >= actAt[i]) {
                ASSERT_TRUE(x.running()) << "run " << i << " ended before its moment: "
                                         << x.stderrText();
                // The time is taken after act returns, so what act itself needs is not counted as
                // the game's time to end.
                act(x, int(i));
                (*actedAt)[i] = now();
                acted++;
            }
        }
        // Also sets how finely ends are noticed: while other runs still wait, those acted on are
        // looked at once a round.
        sleepSeconds(0.01);
    }
    ASSERT_EQ(acted, n) << "the moment never came";
}

// Run i gets signal i, and the names below are in the same order.
const int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
const char *const END_SIGNAL_NAMES[] = {"SIGTERM", "SIGINT", "SIGHUP"};
// The time a game has to end once asked.
const double END_WITHIN = 1.0;

}  // namespace

void expectSignalsEndTheGame(const GameWindow &game, double delay, const Moment &reached,
                             double reachTimeout, const std::string &output) {
    std::vector<std::unique_ptr<XSession>> runs;
    std::vector<double> sent;
    // One delay per entry of END_SIGNALS; the number of delays decides how many runs there are.
    actSideBySide(game, runs, std::vector<double>(3, delay), reached, reachTimeout,
                  [](XSession &x, int i) { x.signalGame(END_SIGNALS[i]); }, &sent);
    if (::testing::Test::HasFatalFailure()) return;
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(std::string(END_SIGNAL_NAMES[i]) + " after " + std::to_string(delay) + " s");
        XSession &x = *runs[i];
        // Comes before endedAt() is read, so that the end has been seen by then.
        const int status = x.waitExit(10);
        const double took = x.endedAt() - sent[i];
        // The status is 128 plus the signal's number, so SIGTERM (15) gives 143. A game could also
        // exit with 143 by itself, which the next check tells apart.
        EXPECT_EQ(status, 128 + END_SIGNALS[i]) << x.stderrText();
        EXPECT_TRUE(x.endedBySignal()) << "an exit with status " << status << ", not the signal";
        EXPECT_LT(took, END_WITHIN);
        EXPECT_EQ(x.stderrText(), output);
        ::testing::Test::RecordProperty(std::string(END_SIGNAL_NAMES[i]) + "_after_" +
                                            std::to_string(int(1000 * delay)) + "ms_ended_ms",
                                        int(1000 * took));
    }
}

void expectOrderlyEndWhenWindowIsEnded(const GameWindow &game, double delay, const Moment &reached,
                                       double reachTimeout) {
    std::vector<std::unique_ptr<XSession>> runs;
    std::vector<double> acted;
    std::vector<bool> done(2, false);
    std::vector<std::vector<int>> segments(2);
    actSideBySide(game, runs, {delay, delay}, reached, reachTimeout,
                  [&](XSession &x, int i) {
                      segments[i] = attachedSegments(x.pid());
                      done[i] = i == 0 ? x.destroyWindow() : x.killClient();
                  },
                  &acted);
    if (::testing::Test::HasFatalFailure()) return;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(std::string(i == 0 ? "window destroyed" : "client killed") + " after " +
                     std::to_string(delay) + " s");
        XSession &x = *runs[i];
        EXPECT_TRUE(done[i]) << "the window was not found";
        EXPECT_EQ(x.waitExit(10), 1) << x.stderrText();
        EXPECT_FALSE(x.endedBySignal());
        const std::string err = x.stderrText();
        const std::string expected =
            i == 0 ? game.name + ": X error on the display " + x.displayName() + ": "
                   : game.name + ": lost the display " + x.displayName() +
                         ": the connection to the X server was closed\n";
        EXPECT_EQ(err.substr(0, expected.size()), expected);
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_FALSE(segments[i].empty()) << "the game showed its window through no shared image";
        EXPECT_TRUE(leftBehind(segments[i], x.pid()).empty()) << "a shared image left behind";
    }
}

namespace {

// An Xauthority file of one entry for any display: `cookie` for
// MIT-MAGIC-COOKIE-1.
std::string writeCookieFile(const std::string &cookie) {
    // The format is a family of two bytes, then the address, the display number, the method's name
    // and its data, each led by its length. The caller removes the file.
    char path[] = "/tmp/arcade-auth-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    std::string data;
    auto field = [&](const std::string &v) {
        // The length is two bytes, high byte first: the 18 characters of the method's name give 00
        // 12 (hex).
        data += char(v.size() >> 8);
        data += char(v.size() & 0xff);
        data += v;
    };
    const char FAMILY_WILD[] = {char(0xff), char(0xff)};
    data.append(FAMILY_WILD, 2);
    field("");
    field("");
    field("MIT-MAGIC-COOKIE-1");
    field(cookie);
    bool ok = write(fd, data.data(), data.size()) == ssize_t(data.size());
    close(fd);
    return ok ? path : "";
}

// A display that takes one connection, handed on to the server of the
// session it was made for, and is gone for every later one: a display lost
// between a game's first look at it and the library's own start.
class OneConnectionDisplay {
public:
    explicit OneConnectionDisplay(const XSession &x) {
        // Drops the colon: ":99" leads to the socket file X99.
        const std::string upstream = "/tmp/.X11-unix/X" + x.displayName().substr(1);
        // A free number, held by a lock file as an X server holds it, and by
        // its abstract socket name (bound, never listening: a client that
        // tries it first goes on to the file).
        for (int n = FIRST_NUMBER; n < FIRST_NUMBER + NUMBERS && name_.empty(); n++) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            // O_EXCL fails when the file exists, so a number held by another server, or by another
            // test doing the same, is passed over without a race.
            int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0) continue;
            const std::string pid = std::to_string(getpid()) + "\n";
            bool locked = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
            close(fd);
            // Each step runs if the one before it worked, and -1 carries a failure on to the test
            // below.
            abstract_ = locked ? bound(path, true) : -1;
            listener_ = abstract_ >= 0 ? bound(path, false) : -1;
            if (listener_ < 0 || listen(listener_, 1) != 0) {
                closeAll();
                unlink(lock.c_str());
                continue;
            }
            // Set once the number is fully held, so the destructor removes no file of another
            // display. A name that is not empty also ends the loop.
            lock_ = lock;
            path_ = path;
            name_ = ":" + std::to_string(n);
        }
        // The thread keeps its own copy of upstream, since this one is gone when the constructor
        // returns.
        if (!name_.empty() && pipe(stop_) == 0)
            thread_ = std::thread([this, upstream] { relay(upstream); });
    }
    ~OneConnectionDisplay() {
        if (thread_.joinable()) {
            // One byte in the pipe wakes the thread from either of its polls, which have no time
            // limit.
            if (write(stop_[1], "x", 1) < 0) {
                // the thread ends with its connection anyway
            }
            thread_.join();
            close(stop_[0]);
            close(stop_[1]);
        }
        // Follows the join because relay closes the same two sockets and nothing locks them.
        closeAll();
        // relay may have removed it already, and then this does nothing. The lock file goes last
        // and holds the number until then.
        if (!path_.empty()) unlink(path_.c_str());
        if (!lock_.empty()) unlink(lock_.c_str());
    }
    OneConnectionDisplay(const OneConnectionDisplay &) = delete;
    OneConnectionDisplay &operator=(const OneConnectionDisplay &) = delete;
    // ":N", or "" when no display could be made.
    const std::string &name() const { return name_; }
    // Connections taken so far (at most one).
    int taken() const { return taken_; }

private:
    static const int FIRST_NUMBER = 700, NUMBERS = 100;
    static const size_t CHUNK = 65536;

    // A socket's address: the file `path`, or the abstract name an X
    // server on Linux also listens on.
    static socklen_t addressOf(const std::string &path, bool abstract, sockaddr_un *address) {
        *address = {};
        address->sun_family = AF_UNIX;
        // An abstract name starts with a zero byte, so the text begins one place later.
        const size_t at = abstract ? 1 : 0;
        snprintf(address->sun_path + at, sizeof address->sun_path - at, "%s", path.c_str());
        // The length decides what belongs to an abstract name, so its end has no terminator
        // counted, while a file's path counts one. The 19 characters of "/tmp/.X11-unix/X700" take
        // 20 bytes either way: a zero in front or one behind.
        return socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
    }

    static int bound(const std::string &path, bool abstract) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address;
        const socklen_t size = addressOf(path, abstract, &address);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // The session's server, as Xlib reaches it: its abstract name first.
    static int connectTo(const std::string &path) {
        // Each attempt has a fresh socket, as one whose connect failed is not to be used again.
        for (bool abstract : {true, false}) {
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address;
            const socklen_t size = addressOf(path, abstract, &address);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), size) == 0) return fd;
            if (fd >= 0) close(fd);
        }
        return -1;
    }

    // Can be called again at will, since closed sockets are marked -1: a failed number, relay and
    // the destructor all use it.
    void closeAll() {
        for (int *fd : {&listener_, &abstract_})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
    }

    // Waits for `fd` to be readable; false once asked to stop.
    bool readable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // The stop byte wins when both are ready, and a failed poll counts as a stop.
        return poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN);
    }

    void relay(const std::string &upstream) {
        if (!readable(listener_)) return;
        int client = accept(listener_, nullptr, nullptr);
        // Gone for any later connection.
        closeAll();
        // Done before a byte is passed on, so by the time the client has the server's first
        // answer, a second connection already finds no display.
        unlink(path_.c_str());
        if (client < 0) return;
        // Counted before the server is reached, so it tells that the client came, whatever
        // follows. It is atomic because the test's thread reads it.
        taken_++;
        int server = connectTo(upstream);
        // Bytes both ways until either side closes.
        char buffer[CHUNK];
        for (bool open = server >= 0; open;) {
            pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 3, -1) <= 0 || fds[2].revents) break;
            for (int i = 0; i < 2 && open; i++) {
                // A hang-up also sets revents; the read then returns 0 and ends the loop, which
                // closes both sides.
                if (!fds[i].revents) continue;
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                // Entry i's bytes go to the other entry, 1 - i. A write that takes less than was
                // read ends the relay, so no byte is dropped in mid-stream.
                open = n > 0 && write(fds[1 - i].fd, buffer, n) == n;
            }
        }
        if (server >= 0) close(server);
        close(client);
    }

    int listener_ = -1, abstract_ = -1;
    int stop_[2] = {-1, -1};
    std::string name_, path_, lock_;
    std::atomic<int> taken_{0};
    std::thread thread_;
};

// The longest line a start failure may take.
const size_t SHORT_LINE = 400;
const size_t LONG_DISPLAY = 100 * 1024;

}  // namespace

void expectStartFailuresToldInOneLine(const GameWindow &game) {
    const std::string serverCookie = writeCookieFile("0123456789abcdef");
    const std::string wrongCookie = writeCookieFile("fedcba9876543210");
    ASSERT_FALSE(serverCookie.empty());
    ASSERT_FALSE(wrongCookie.empty());
    int xvfb = -1;
    // An X server that lets in only clients with the server's cookie. It
    // does not reset when a refused client leaves: a connection made while
    // Xvfb resets may be accepted and never answered (start_checks.cpp).
    const std::string display = startXvfb({"-auth", serverCookie, "-noreset"}, &xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    struct Case {
        const char *what;
        std::string display, xauthority;
        const char *says;
    } cases[] = {
        {"no DISPLAY", "DISPLAY", "XAUTHORITY", "no display found"},
        {"no cookie", "DISPLAY=" + display, "XAUTHORITY=/nonexistent", "authorisation"},
        {"a wrong cookie", "DISPLAY=" + display, "XAUTHORITY=" + wrongCookie, "authorisation"},
        {"a 100 KB DISPLAY", "DISPLAY=:" + std::string(LONG_DISPLAY, '9'),
         "XAUTHORITY=/nonexistent", "..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        EXPECT_EQ(runWithEnvironment(game.exe, {c.display, c.xauthority}, &err), 1);
        EXPECT_EQ(err.rfind(game.name + ": cannot start: ", 0), 0u) << err.substr(0, SHORT_LINE);
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err.substr(0, SHORT_LINE);
        EXPECT_LT(err.size(), SHORT_LINE);
        EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, SHORT_LINE);
    }
    endChild(xvfb);
    unlink(serverCookie.c_str());
    unlink(wrongCookie.c_str());

    // The display lost once the game has seen it, before the library's
    // start: told as the lost display it is.
    {
        SCOPED_TRACE("the display lost before the library's start");
        XSession x;
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        OneConnectionDisplay display(x);
        ASSERT_FALSE(display.name().empty()) << "no display number free";
        std::string err;
        EXPECT_EQ(runWithEnvironment(game.exe, {"DISPLAY=" + display.name()}, &err), 1);
        EXPECT_EQ(display.taken(), 1) << "the game never looked at the display";
        EXPECT_EQ(err, game.name + ": lost the display " + display.name() +
                           ": the connection to the X server was closed\n");
    }
}
