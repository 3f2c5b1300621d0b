// The test probes: off unless their variable is set, and then their lines on
// stdout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_probes.h"

namespace {

struct Case {
    Probe probe;
    const char *variable;
};
// Written by hand: a probe added to the enum is tested only once it has a row here.
const Case CASES[] = {
    {Probe::MillisecondTimer, "ARCADE_PROBE_MILLISECOND_TIMER"},
    {Probe::VirtualPad, "ARCADE_PROBE_VIRTUAL_PAD"},
};

// Two lines, so that the test sees each one end in its own newline. A probe that is off gives "".
std::string linesOf(Probe probe) {
    testing::internal::CaptureStdout();
    probeLine(probe, "first");
    probeLine(probe, "second");
    return testing::internal::GetCapturedStdout();
}

// The variable changes while the program runs, so a probe must answer from the environment as it
// is now and not from a value kept from its first reading.
TEST(TestProbes, OffUnlessTheirVariableIsSetThenWriteTheirLines) {
    for (const Case &c : CASES) {
        SCOPED_TRACE(c.variable);
        ASSERT_EQ(unsetenv(c.variable), 0);
        EXPECT_FALSE(probeOn(c.probe));
        EXPECT_STREQ(probeValue(c.probe), "");
        EXPECT_EQ(linesOf(c.probe), "");
        ASSERT_EQ(setenv(c.variable, "1", 1), 0);
        EXPECT_TRUE(probeOn(c.probe));
        EXPECT_STREQ(probeValue(c.probe), "1");
        EXPECT_EQ(linesOf(c.probe), "first\nsecond\n");
        ASSERT_EQ(setenv(c.variable, "/tmp/a path", 1), 0);
        EXPECT_STREQ(probeValue(c.probe), "/tmp/a path");
        // Leaves the probe off for whatever runs later in this process.
        ASSERT_EQ(unsetenv(c.variable), 0);
    }
}

}  // namespace
