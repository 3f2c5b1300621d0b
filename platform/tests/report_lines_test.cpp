// The lines a game reports a failed start and the display's ends with:
// their wording, and outside values kept to one short line.
#include <gtest/gtest.h>

#include <string>

#include "platform.h"

namespace {

TEST(ReportLines, LineNamesTheGameTheStepAndTheReason) {
    struct Case {
        StartFailure what;
        // Null and "" both stand for a library that said nothing. The line then says so, except
        // for the back buffer, whose line gives "out of memory".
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
        // The function returns a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(startFailureLine("softland", c.what, c.libraryReason), c.line);
    }
}

// The ends the display brings, each with its outside values cut to one
// short line: a 200-byte display name is kept to EXCERPT_LIMIT bytes.
TEST(ReportLines, DisplayLinesNameTheGameAndTheDisplay) {
    // One colon and 199 digits make the 200 bytes.
    const std::string longName = ":" + std::string(199, '9');
    // The limit counts the bytes kept from the name, its colon included; the three dots come on
    // top of it.
    const std::string cutName = ":" + std::string(EXCERPT_LIMIT - 1, '9') + "...";
    struct Case {
        // `line` is already the finished report, built as the table is filled, because the
        // functions under test take different arguments. The loop only compares. The newline
        // inside "Maximum\nclients" must come out as "?", or the report would break into two
        // lines.
        std::string line, expected;
    } cases[] = {
        {unreachedDisplayLine("gravwing", Unreached::NoName, "", ""),
         "gravwing: cannot start: no display found (DISPLAY is not set)\n"},
        {unreachedDisplayLine("gravwing", Unreached::NoAnswer, longName.c_str(), ""),
         "gravwing: cannot start: cannot open the display " + cutName + "\n"},
        {unreachedDisplayLine("gravwing", Unreached::Authorisation, ":3",
                              "Invalid MIT-MAGIC-COOKIE-1 key"),
         "gravwing: cannot start: the X server at :3 refused the authorisation (Invalid "
         "MIT-MAGIC-COOKIE-1 key); check XAUTHORITY\n"},
        {unreachedDisplayLine("gravwing", Unreached::Refusal, ":3", "Maximum\nclients"),
         "gravwing: cannot start: the X server at :3 refused the connection (Maximum?clients)\n"},
        {lostDisplayLine("orbitchase", ":7"),
         "orbitchase: lost the display :7: the connection to the X server was closed\n"},
        {xErrorLine("orbitchase", ":7", "BadWindow (invalid Window parameter)",
                    "X_GetWindowAttributes"),
         "orbitchase: X error on the display :7: BadWindow (invalid Window parameter) in "
         "request X_GetWindowAttributes\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.line, c.expected);
}

// A text exactly as long as its limit stays whole: 10 bytes at limit 10 come back unchanged, while
// 11 give the first 10 and "...". Each control character, escape and delete included, becomes one
// "?", so replacing them does not change the length. The two-byte "é" fills bytes 5 and 6, so a
// limit of 5 falls inside it and only "abcd" is kept.
TEST(ReportLines, ExcerptCutsLongTextAndControlCharacters) {
    const std::string huge(100 * 1024, 'x');
    struct Case {
        std::string text;
        // In bytes, not characters, and without the dots.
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
        // Keeps the trace of a failed case short: one of the texts is 100 KB long.
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(oneLineExcerpt(c.text.c_str(), c.limit), c.excerpt);
    }
}

}  // namespace
