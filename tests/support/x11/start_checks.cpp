#include "start_checks.h"

// gtest before Xlib, whose macros (None, Bool) would break its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts side by side, each lane on a server of its own.
const int LANES = 5;
// How long a start may take to show its window, and a game to end once
// asked or killed, on a busy machine.
const double SHOW_TIMEOUT = 30;
const double END_TIMEOUT = 10;
// How often the windows are looked at again.
const double LOOK_S = 0.005;
// The reader's pause between two searches, as a script polling would take.
const char *const READER_PAUSE_S = "0.02";

// Xvfb as it starts by default, resetting once its last client leaves, or
// with -noreset. Resets over and over (a looker that connects and leaves
// every few milliseconds makes one each time no game is connected) now
// and then leave a connection accepted and never answered: Xvfb idles in
// its poll while the client waits in XOpenDisplay's handshake for good.
class BareServer {
public:
    explicit BareServer(bool resets) {
        std::vector<std::string> args = {"-screen", "0", "1024x768x24"};
        if (!resets) args.push_back("-noreset");
        name_ = startXvfb(args, &pid_);
    }
    ~BareServer() { endChild(pid_); }
    BareServer(const BareServer &) = delete;
    BareServer &operator=(const BareServer &) = delete;
    bool ok() const { return !name_.empty(); }
    const std::string &name() const { return name_; }

private:
    int pid_ = -1;
    std::string name_;
};

// How long a look waits for XOpenDisplay. A resetting Xvfb now and then
// accepts a connection and never answers it, as it does the game's
// (platform_x11.cpp), and Xlib's handshake has no deadline: a look held
// there stops every lane until Xvfb lets go, and a start on another lane
// runs out of time before it is looked at. Past this the look is given up
// and made again. Well within SHOW_TIMEOUT, and far longer than a busy
// machine's slowest open, which a cut would end with Xlib's fatal error.
const std::chrono::milliseconds HANDSHAKE_DEADLINE(10000);

// XOpenDisplay within HANDSHAKE_DEADLINE: a handshake left unanswered has
// its socket shut, which Xlib takes as a dropped connection (null). Only
// this thread opens descriptors meanwhile, so the socket takes the lowest
// free one.
Display *openWithin(const std::string &display) {
    std::mutex lock;
    std::condition_variable over;
    bool done = false;
    int socket = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (socket >= 0) close(socket);
    Display *d = nullptr;
    std::thread opener([&] {
        Display *opened = XOpenDisplay(display.c_str());
        std::lock_guard<std::mutex> hold(lock);
        d = opened;
        done = true;
        over.notify_one();
    });
    bool cut = false;
    {
        std::unique_lock<std::mutex> hold(lock);
        if (!over.wait_for(hold, HANDSHAKE_DEADLINE, [&] { return done; })) {
            struct stat st;
            if (socket >= 0 && fstat(socket, &st) == 0 && S_ISSOCK(st.st_mode))
                cut = shutdown(socket, SHUT_RDWR) == 0;
        }
    }
    opener.join();
    // Answered just as it was cut: the connection is dead, and closing it
    // would end the test through Xlib's fatal error handler. It is left.
    return cut ? nullptr : d;
}

// Whether the game's window shows (viewable, the game's size and class), to
// a client that connects, looks and leaves, as a poller does: a connection
// held open would keep the server from the resets a start must live
// through. With `killClient`, a window found has its client ended at once.
bool windowShows(const std::string &display, const GameWindow &game, bool killClient) {
    Display *d = openWithin(display);
    // A connection of ours made as the server resets is dropped too: the
    // window is looked for again next time.
    if (d == nullptr) return false;
    XErrorTrap vanished;
    const Window window = findClient(d, DefaultRootWindow(d), game.w, game.h, 1);
    XClassHint hint = {};
    bool shows = false;
    if (window != 0 && XGetClassHint(d, window, &hint)) {
        shows = hint.res_class != nullptr && game.name == hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    if (shows && killClient) XKillClient(d, window);
    XSync(d, False);
    XCloseDisplay(d);
    return shows;
}

// What a start must end with once its window showed: `status` as waitChild
// gives it, `raw` as waitpid does, `output` its stderr and stdout.
using EndCheck = std::function<void(int status, int raw, const std::string &output,
                                    const std::string &display)>;

// `runs` starts, LANES at a time on servers of their own (resetting ones, with a
// reader polling the class hints on each, when `reader`). Once a start's
// window shows its client is ended by the looking one (`killAtShow`) or sent
// SIGTERM, and its end goes to `check`.
void runStarts(const GameWindow &game, int runs, bool reader, bool killAtShow,
               const EndCheck &check) {
    // A kill's wording needs no resets; a reader's polls must meet them.
    const bool resets = reader;
    struct Lane {
        explicit Lane(bool resets) : server(resets) {}
        BareServer server;
        int readerPid = -1;
        int game = -1;  // the start under way, -1 between starts
        int index = 0;
        std::string output;
        bool shown = false;
        double deadline = 0;
        // Whatever still runs when the check ends, a failed one's included.
        ~Lane() {
            endChild(game, 0);
            endChild(readerPid, 0);
            if (!output.empty()) unlink(output.c_str());
        }
    };
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < LANES; i++) {
        lanes.push_back(std::make_unique<Lane>(resets));
        Lane &lane = *lanes.back();
        ASSERT_TRUE(lane.server.ok()) << "Xvfb did not start";
        if (!reader) continue;
        const std::string search = "xdotool search --class '^" + game.name + "$' >/dev/null 2>&1";
        lane.readerPid = startChild({{"sh", "-c", "while :; do " + search + "; sleep " +
                                                      READER_PAUSE_S + "; done"},
                                     {"DISPLAY=" + lane.server.name()},
                                     "/dev/null",
                                     true});
        ASSERT_GT(lane.readerPid, 0) << "the reader did not start";
    }

    int begun = 0, finished = 0, shown = 0;
    auto finish = [&](Lane &lane) {
        unlink(lane.output.c_str());
        lane.game = -1;
        finished++;
    };
    while (finished < runs) {
        for (auto &l : lanes) {
            Lane &lane = *l;
            const std::string &display = lane.server.name();
            if (lane.game < 0) {
                if (begun == runs) continue;
                lane.index = begun++;
                lane.output = tempFile("arcade-start");
                lane.game = startChild({{game.exe}, {"DISPLAY=" + display}, lane.output});
                ASSERT_GT(lane.game, 0) << "start " << lane.index << " did not launch";
                lane.shown = false;
                lane.deadline = now() + SHOW_TIMEOUT;
                continue;
            }
            SCOPED_TRACE("start " + std::to_string(lane.index) + " on " + display);
            int raw = 0;
            const int status = waitChild(lane.game, 0, &raw);
            if (!lane.shown) {
                if (status >= 0) {
                    ADD_FAILURE() << "ended before its window showed, status " << status << ": "
                                  << readFile(lane.output);
                    finish(lane);
                } else if (windowShows(display, game, killAtShow)) {
                    lane.shown = true;
                    shown++;
                    if (!killAtShow) kill(lane.game, SIGTERM);
                    lane.deadline = now() + END_TIMEOUT;
                } else if (now() > lane.deadline) {
                    ADD_FAILURE() << "its window never showed: " << readFile(lane.output);
                    endChild(lane.game, 0);
                    finish(lane);
                }
            } else if (status >= 0) {
                check(status, raw, readFile(lane.output), display);
                finish(lane);
            } else if (now() > lane.deadline) {
                ADD_FAILURE() << "did not end: " << readFile(lane.output);
                endChild(lane.game, 0);
                finish(lane);
            }
        }
        sleepSeconds(LOOK_S);
    }
    EXPECT_EQ(shown, runs) << "starts that showed their window";
}

}  // namespace

void expectStartsWhileAReaderPolls(const GameWindow &game, int runs) {
    runStarts(game, runs, true, false,
              [](int, int raw, const std::string &output, const std::string &) {
                  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM)
                      << "not ended by SIGTERM: " << output;
                  EXPECT_EQ(output, "");
              });
}

void expectKilledAsItFirstShowsToTellTheDisplayLost(const GameWindow &game, int runs) {
    runStarts(game, runs, false, true,
              [&](int status, int, const std::string &output, const std::string &display) {
                  EXPECT_EQ(status, 1);
                  EXPECT_EQ(output, game.name + ": lost the display " + display +
                                        ": the connection to the X server was closed\n");
              });
}
