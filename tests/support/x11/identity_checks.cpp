/*
 * Starts a game in its own X session and compares what its window tells the desktop with the menu
 * entry and the icon files rendered at build time. The window class and the classic icon with its
 * one-bit mask are checked first, then the window properties, which need the game still running.
 * One set of output variables is refilled by each property read, so every value is compared before
 * the next read. The run ends on Esc, whose exit status is checked too.
 */
#include "identity_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "desktop_entry.h"
#include "netpbm.h"

namespace {

// Opacity at which the icon's mask is cut; pixels close to it may go either
// way.
const int HALF_OPAQUE = 128;
// With 128 as the cut, opacity from 192 up must be in the mask and below 64 must be out of it; 64
// to 191 is not judged.
const int MASK_MARGIN = 64;

const int SMALLEST_ICON = 16, LARGEST_ICON = 64;

// The EWMH side of expectIdentity, on the running game.
void expectDesktopIdentity(XSession &x, const GameWindow &game, const std::string &iconPpm) {
    std::string type, bytes;
    std::vector<unsigned long> longs;
    EXPECT_TRUE(x.windowProperty("_NET_WM_PID", &type, &bytes, &longs)) << "no _NET_WM_PID";
    EXPECT_EQ(type, "CARDINAL");
    EXPECT_EQ(longs, std::vector<unsigned long>{(unsigned long)x.pid()});

    // Zero-filled and passed one byte short, so the name stays terminated even if it is cut.
    char host[HOST_NAME_MAX + 1] = "";
    gethostname(host, sizeof host - 1);
    EXPECT_TRUE(x.windowProperty("WM_CLIENT_MACHINE", &type, &bytes, &longs));
    EXPECT_EQ(type, "STRING");
    EXPECT_EQ(bytes, host);

    const std::string title = entryName(game.desktopEntry);
    ASSERT_FALSE(title.empty()) << "no Name in " << game.desktopEntry;
    EXPECT_TRUE(x.windowProperty("_NET_WM_NAME", &type, &bytes, &longs)) << "no _NET_WM_NAME";
    EXPECT_EQ(type, "UTF8_STRING");
    EXPECT_EQ(bytes, title);
    EXPECT_TRUE(x.windowProperty("WM_NAME", &type, &bytes, &longs));
    EXPECT_EQ(bytes, title);

    ASSERT_TRUE(x.windowProperty("_NET_WM_ICON", &type, &bytes, &longs)) << "no _NET_WM_ICON";
    EXPECT_EQ(type, "CARDINAL");
    const std::string folder = iconPpm.substr(0, iconPpm.rfind('/') + 1);
    std::vector<int> sizes;
    // The icons lie end to end, each a width, a height and then its pixels: a 16 by 16 icon takes
    // 2 + 256 = 258 items, so the next starts at index 258.
    for (size_t at = 0; at + 2 <= longs.size();) {
        const int w = int(longs[at]), h = int(longs[at + 1]);
        ASSERT_LE(at + 2 + size_t(w) * h, longs.size()) << "an icon cut short";
        sizes.push_back(w);
        SCOPED_TRACE("icon of " + std::to_string(w));
        EXPECT_EQ(w, h);
        int pw = 0, ph = 0;
        std::vector<unsigned long> drawn =
            readPamAsArgb(folder + "net_wm_icon_" + std::to_string(w) + ".pam", &pw, &ph);
        // A missing file leaves pw at 0, which stops here before its absent pixels are indexed.
        ASSERT_EQ(pw, w) << "no rendering of this size";
        std::vector<unsigned long> shown(longs.begin() + at + 2, longs.begin() + at + 2 + w * h);
        int wrong = 0;
        // Xlib widens each 32-bit item to a long, with the sign.
        const unsigned long ITEM_BITS = 0xffffffff;
        for (size_t i = 0; i < shown.size(); i++) wrong += (shown[i] & ITEM_BITS) != drawn[i];
        EXPECT_EQ(wrong, 0) << "pixels unlike the rendering";
        at += 2 + size_t(w) * h;
    }
    ASSERT_GE(sizes.size(), 3u) << "_NET_WM_ICON holds too few sizes";
    EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), SMALLEST_ICON);
    EXPECT_EQ(*std::max_element(sizes.begin(), sizes.end()), LARGEST_ICON);
}

}  // namespace

void expectIdentity(const GameWindow &game, const std::string &iconPpm,
                    const std::string &iconPgm, const DesktopSetUp &setUp) {
    XSession x;
    // Declared after the session, so it is destroyed first, while the X server is still there.
    std::shared_ptr<void> desktop = setUp ? setUp(x) : nullptr;
    startOnDesktop(x, game);
    // A failed ASSERT returns only from the function it stands in, so the caller has to look for
    // it.
    if (::testing::Test::HasFatalFailure()) return;
    auto names = x.windowClass();
    EXPECT_EQ(names.first, game.name);
    EXPECT_EQ(names.second, game.name);

    Image colours = readNetpbm(iconPpm), opacity = readNetpbm(iconPgm);
    ASSERT_GT(colours.w, 0) << iconPpm;
    ASSERT_EQ(opacity.w, colours.w) << iconPgm;
    Image icon;
    std::vector<bool> mask;
    ASSERT_TRUE(x.windowIcon(&icon, &mask)) << "the window carries no icon";
    ASSERT_EQ(icon.w, colours.w);
    ASSERT_EQ(icon.h, colours.h);
    int wrongColour = 0, wrongMask = 0, opaque = 0;
    for (int i = 0; i < icon.w * icon.h; i++) {
        int alpha = opacity.px[i].r;
        if (alpha >= HALF_OPAQUE + MASK_MARGIN) {
            opaque++;
            wrongMask += !mask[i];
            // A pixel missing from the mask counts once, as a mask error, not as a wrong colour
            // too.
            wrongColour += mask[i] && icon.px[i] != colours.px[i];
        } else if (alpha < HALF_OPAQUE - MASK_MARGIN) {
            wrongMask += mask[i];
        }
    }
    // Without this, a nearly transparent rendering would leave few pixels to compare and pass.
    EXPECT_GT(opaque, icon.w * icon.h / 2);
    EXPECT_EQ(wrongMask, 0);
    EXPECT_EQ(wrongColour, 0);
    expectDesktopIdentity(x, game, iconPpm);
    ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
    EXPECT_EQ(quitWithEsc(x, game), 0) << x.stderrText();
}
