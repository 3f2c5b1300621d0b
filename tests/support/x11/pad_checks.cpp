#include "pad_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char *const PROBE_VARIABLE = "ARCADE_PROBE_VIRTUAL_PAD";
const std::string SAID = "virtual pad: ";
const std::string FOCUS_SAID = "virtual pad focus: ";
// How long a game is watched for not ending while its window lacks the
// focus: many readings (PAD_READS_PER_SECOND), and frames, long.
const double UNFOCUSED_WATCH = 1;
const double END_WAIT = 20;

// The lines in `output` that start with `said`, without it, in order.
std::vector<std::string> padLines(const std::string &output, const std::string &said = SAID) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        std::string line = output.substr(at, end - at);
        // A Windows program's text output ends its lines in CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, said.size(), said) == 0) lines.push_back(line.substr(said.size()));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TestPad::TestPad() { renew(); }

TestPad::~TestPad() {
    unsetenv(PROBE_VARIABLE);
    unlink(path_.c_str());
}

void TestPad::renew() {
    if (!path_.empty()) unlink(path_.c_str());
    path_ = tempFile("arcade-pad");
    setenv(PROBE_VARIABLE, path_.c_str(), 1);
}

bool TestPad::send(XSession &x, const std::string &command) {
    const size_t before = padLines(x.stderrText()).size();
    FILE *f = fopen(path_.c_str(), "a");
    if (!f) return false;
    // One write: the game never reads half a command as a whole one.
    const std::string line = command + "\n";
    const bool written = fwrite(line.data(), 1, line.size(), f) == line.size();
    if (fclose(f) != 0 || !written) return false;
    // A command may end the game: its answer is read once more after.
    for (double end = now() + PAD_COMMAND_WAIT; now() < end; sleepSeconds(0.01)) {
        const bool ran = x.running();
        const std::vector<std::string> lines = padLines(x.stderrText());
        if (lines.size() > before) {
            EXPECT_EQ(lines.back(), command) << "the game refused a command";
            return lines.back() == command;
        }
        if (!ran) break;
    }
    ADD_FAILURE() << "the game did not take \"" << command << "\" " << x.stderrText();
    return false;
}

bool TestPad::waitForFocus(XSession &x, bool in) {
    const std::string want = in ? "in" : "out";
    for (double end = now() + PAD_COMMAND_WAIT; now() < end && x.running(); sleepSeconds(0.01)) {
        const std::vector<std::string> lines = padLines(x.stderrText(), FOCUS_SAID);
        if (!lines.empty() && lines.back() == want) return true;
    }
    return false;
}

void startWithPad(XSession &x, TestPad &pad, const GameWindow &game) {
    startOnDesktop(x, game);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(x.waitForKeyFocus(KEY_FOCUS_WAIT)) << "keys do not reach the game's window";
    ASSERT_TRUE(pad.send(x, "attach"));
}

void expectStartEndsTheGame(const GameWindow &game) {
    TestPad pad;
    XSession x;
    startWithPad(x, pad, game);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(pad.send(x, "button start 1"));
    EXPECT_EQ(x.waitExit(askedEndWait(x, game, END_WAIT)), 0) << x.stderrText();
}

void expectPadPlaysOnlyTheFocusedWindow(const GameWindow &game) {
    TestPad pad;
    XSession x;
    startWithPad(x, pad, game);
    if (testing::Test::HasFatalFailure()) return;
    // The screen's far corner lies outside every game's window.
    x.movePointerOnScreen(1023, 767);
    ASSERT_FALSE(x.keysReachWindow()) << "the window kept the focus";
    ASSERT_TRUE(pad.waitForFocus(x, false)) << "the pads still play the window "
                                            << x.stderrText();
    ASSERT_TRUE(pad.send(x, "button start 1"));
    for (double end = now() + UNFOCUSED_WATCH; now() < end; sleepSeconds(0.02))
        ASSERT_TRUE(x.running()) << "a pad ended a game whose window lacked the focus "
                                 << x.stderrText();
    // Start is still held: with the focus back the game ends within a few
    // milliseconds, often before its window can be seen focused, so its end
    // is what is waited for.
    x.movePointer(game.w / 2, game.h / 2);
    const int status = x.waitExit(askedEndWait(x, game, END_WAIT));
    EXPECT_EQ(status, 0) << (status < 0 && !x.keysReachWindow() ? "the focus did not come back " : "")
                         << x.stderrText();
}
