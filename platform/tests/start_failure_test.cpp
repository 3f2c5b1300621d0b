// The start-up failure line every game writes: its wording, and outside
// values kept to one short line.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"

namespace {

// Each case pairs a failed step with what the library said about it. A missing reason, null or
// empty, is worded by the step: "out of memory" for the back buffer, "the library gave no reason"
// for the others shown. Line breaks in a reason become "?", so the report stays one line. The same
// wording is checked in report_lines_test.cpp, and a change to it has to be made in both.
TEST(StartFailure, LineNamesTheGameTheStepAndTheReason) {
    struct Case {
        StartFailure what;
        const char *libraryReason;
        const char *line;
    } cases[] = {
        {StartFailure::Window, "Unsupported colour depth",
         "softland: cannot open the game's window: Unsupported colour depth\n"},
        {StartFailure::Library, "", "softland: cannot start the game library: the library gave no reason\n"},
        {StartFailure::Timer, nullptr, "softland: cannot install the timer: the library gave no reason\n"},
        {StartFailure::BackBuffer, "", "softland: cannot create the back buffer: out of memory\n"},
        {StartFailure::Keyboard, "two\nlines\r", "softland: cannot install the keyboard: two?lines?\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(startFailureLine("softland", c.what, c.libraryReason), c.line);
    }
}

// The limit is the number of bytes kept, and the dots are added only when something was cut:
// "0123456789" passes whole at 10, one byte more brings "...".
TEST(StartFailure, ExcerptCutsLongTextAndControlCharacters) {
    const std::string huge(100 * 1024, 'x');
    struct Case {
        std::string text;
        unsigned limit;
        std::string excerpt;
    } cases[] = {
        {":0", 10, ":0"},
        {"0123456789", 10, "0123456789"},
        {"0123456789A", 10, "0123456789..."},
        {huge, EXCERPT_LIMIT, std::string(EXCERPT_LIMIT, 'x') + "..."},
        {"a\tb\x1b[2Jc\x7f", 20, "a?b?[2Jc?"},
        // Never half a character: "é" is two bytes, cut before it.
        {"abcd\xc3\xa9", 5, "abcd..."},
        {"", 10, ""},
    };
    for (const Case &c : cases) {
        // Only the first 20 bytes name the case, as `huge` would flood the output.
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(oneLineExcerpt(c.text.c_str(), c.limit), c.excerpt);
    }
}

}  // namespace
