#include "failed_start_checks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "one_connection_display.h"

namespace {

// An Xauthority file of one entry for any display: `cookie` for
// MIT-MAGIC-COOKIE-1.
std::string writeCookieFile(const std::string &cookie) {
    char path[] = "/tmp/arcade-auth-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    std::string data;
    auto field = [&](const std::string &v) {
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

// The longest line a start failure may take.
const size_t SHORT_LINE = 400;
const size_t LONG_DISPLAY = 100 * 1024;
// A game gives up on a display that never answers after its tries, each
// cut at the handshake's deadline (about 15 s in all), well within this.
const double UNANSWERED_TIMEOUT = 30;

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

    // A display that takes the game's connections and never answers them:
    // each is given up on past the handshake's deadline and asked again,
    // and the start then fails as one with no answer, told in one line.
    {
        SCOPED_TRACE("a display that never answers");
        UnansweringDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no display number free";
        std::string err;
        EXPECT_EQ(runWithEnvironment(game.exe, {"DISPLAY=" + display.name()}, &err,
                                     UNANSWERED_TIMEOUT),
                  1)
            << err.substr(0, SHORT_LINE);
        EXPECT_GT(display.taken(), 1) << "the game did not ask again";
        EXPECT_EQ(err.rfind(game.name + ": cannot start: ", 0), 0u) << err.substr(0, SHORT_LINE);
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err.substr(0, SHORT_LINE);
        EXPECT_NE(err.find("cannot open the display " + display.name()), std::string::npos)
            << err.substr(0, SHORT_LINE);
    }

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
