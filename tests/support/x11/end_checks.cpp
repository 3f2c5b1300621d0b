/*
 * Checks how a game ends when its X server dies, a signal arrives, or its window or client
 * connection is taken away. Each check starts one XSession per case, so the cases run side by side
 * on separate displays, and waits for all the windows before polling for the moment to act.
 * Afterwards it compares the exit status and stderr of each run, and for the display and window
 * cases also the shared segments recorded just before the act. The signal and window checks share
 * one polling helper, while the display check has a loop of its own.
 */
#include "end_checks.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>

#include "shared_segments.h"

void expectOrderlyEndWhenDisplayIsLost(const GameWindow &game, const std::vector<double> &delays,
                                       const Moment &reached, double reachTimeout) {
    const size_t n = delays.size();
    std::vector<std::unique_ptr<XSession>> runs;
    for (size_t i = 0; i < n; i++) {
        runs.push_back(std::make_unique<XSession>());
        ASSERT_TRUE(runs[i]->ok()) << "Xvfb did not start";
        ASSERT_TRUE(runs[i]->launch(game.exe));
    }
    // Waiting starts only after every game was launched, so the startups overlap instead of adding
    // up.
    for (auto &x : runs) ASSERT_TRUE(x->waitForWindow(game.w, game.h, 30, 0)) << x->stderrText();

    // -1 marks a run whose moment has not come; after that the entry holds the time at which to
    // kill its server.
    std::vector<double> killAt(n, -1);
    std::vector<std::string> names(n);
    std::vector<std::vector<int>> segments(n);
    size_t killed = 0;
    // Reaching the moment and sitting out the delay share this limit: with a reachTimeout of 20,
    // both must fit in 30 s.
    const double giveUp = now() + reachTimeout + 10;
    while (killed < n && now() < giveUp) {
        for (size_t i = 0; i < n; i++) {
            XSession &x = *runs[i];
            // Relies on ok() turning false after killServer(): killAt[i] stays set, so a killed
            // run would otherwise come up again.
            if (!x.ok()) continue;
            // Asked only until it first holds, so the delay counts from that pass and a later
            // false does not reset it.
            if (killAt[i] < 0 && (!reached || reached(x, int(i)))) killAt[i] = now() + delays[i];
            if (killAt[i] >= 0 && now() >= killAt[i]) {
                ASSERT_TRUE(x.running()) << "run " << i << " ended before the display was lost: "
                                         << x.stderrText();
                // The name and the segments are read while server and game still live, as the
                // game's attachments vanish with its process.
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
// The ASSERT macros need a void function and return from this one only, so the times go out
// through actedAt and callers must test HasFatalFailure() before using them.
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
                act(x, int(i));
                (*actedAt)[i] = now();
                acted++;
            }
        }
        // Also sets how finely the end of a run already acted on is timed while others still wait.
        sleepSeconds(0.01);
    }
    ASSERT_EQ(acted, n) << "the moment never came";
}

// Indexed by run number, in step with the names below; the check that uses them starts exactly
// three runs.
const int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
const char *const END_SIGNAL_NAMES[] = {"SIGTERM", "SIGINT", "SIGHUP"};
// The time a game has to end once asked.
const double END_WITHIN = 1.0;

}  // namespace

void expectSignalsEndTheGame(const GameWindow &game, double delay, const Moment &reached,
                             double reachTimeout, const std::string &output) {
    std::vector<std::unique_ptr<XSession>> runs;
    std::vector<double> sent;
    actSideBySide(game, runs, std::vector<double>(3, delay), reached, reachTimeout,
                  [](XSession &x, int i) { x.signalGame(END_SIGNALS[i]); }, &sent);
    // After a failed start, `sent` may still be empty and the runs incomplete, so indexing them
    // below would be invalid.
    if (::testing::Test::HasFatalFailure()) return;
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(std::string(END_SIGNAL_NAMES[i]) + " after " + std::to_string(delay) + " s");
        XSession &x = *runs[i];
        const int status = x.waitExit(10);
        const double took = x.endedAt() - sent[i];
        // 128 plus the signal number, so SIGTERM (15) gives 143. A game could also exit with 143
        // by itself, which is why endedBySignal() is checked too.
        EXPECT_EQ(status, 128 + END_SIGNALS[i]) << x.stderrText();
        EXPECT_TRUE(x.endedBySignal()) << "an exit with status " << status << ", not the signal";
        EXPECT_LT(took, END_WITHIN);
        EXPECT_EQ(x.stderrText(), output);
        ::testing::Test::RecordProperty(std::string(END_SIGNAL_NAMES[i]) + "_after_" +
                                            std::to_string(int(1000 * delay)) + "ms_ended_ms",
                                        int(1000 * took));
    }
}

// Run 0 has its window destroyed and run 1 its client connection killed; both must lead to exit
// status 1, not death by a signal.
void expectOrderlyEndWhenWindowIsEnded(const GameWindow &game, double delay, const Moment &reached,
                                       double reachTimeout) {
    std::vector<std::unique_ptr<XSession>> runs;
    std::vector<double> acted;
    std::vector<bool> done(2, false);
    std::vector<std::vector<int>> segments(2);
    actSideBySide(game, runs, {delay, delay}, reached, reachTimeout,
                  [&](XSession &x, int i) {
                      // Must come before the act, which may end the game and its attachments with
                      // it.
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
        // Only the start is compared, since the X error's own text follows the prefix in run 0;
        // for run 1 the expected text is already the whole line.
        EXPECT_EQ(err.substr(0, expected.size()), expected);
        // The first newline must be the last character. With empty output both sides equal npos
        // and this passes, so it is the prefix check above that catches a silent end.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        EXPECT_FALSE(segments[i].empty()) << "the game showed its window through no shared image";
        EXPECT_TRUE(leftBehind(segments[i], x.pid()).empty()) << "a shared image left behind";
    }
}
