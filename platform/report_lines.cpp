// The lines a game reports its end with, in the same words in every game:
// a failed start (the step that failed, the display not reached), and the
// ends a running game shares with its start (the display lost, an X error).
#include "platform.h"

#include <cstring>

//----------------------------------------------------------------------------
// The start-up failure line, the same in every game
//----------------------------------------------------------------------------

namespace {

// What failed, in StartFailure's order.
const char *const FAILED_STEP[] = {
    "cannot start",
    "cannot start the game library",
    "cannot read the desktop's colour depth",
    "cannot open the game's window",
    "cannot install the keyboard",
    "cannot install the mouse",
    "cannot install the timer",
    "cannot start the game's timer",
    "cannot create the back buffer",
};

// The reason given when the library gives none.
const char *plainReason(StartFailure what) {
    return what == StartFailure::BackBuffer ? "out of memory" : "the library gave no reason";
}

// Bytes that continue a UTF-8 character.
bool continuesCharacter(unsigned char c) { return (c & 0xC0) == 0x80; }

const char *const CUT_MARK = "...";
const char REPLACEMENT = '?';
const unsigned char FIRST_PRINTABLE = 0x20, DELETE = 0x7F;

}  // namespace

std::string oneLineExcerpt(const char *text, unsigned limit) {
    std::string out;
    size_t length = strlen(text);
    size_t keep = length;
    if (length > limit) {
        keep = limit;
        while (keep > 0 && continuesCharacter(static_cast<unsigned char>(text[keep]))) keep--;
    }
    for (size_t i = 0; i < keep; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < FIRST_PRINTABLE || c == DELETE) ? REPLACEMENT : char(c);
    }
    if (keep < length) out += CUT_MARK;
    return out;
}

std::string startFailureLine(const char *program, StartFailure what, const char *libraryReason) {
    const char *reason = libraryReason && libraryReason[0] ? libraryReason : plainReason(what);
    return std::string(program) + ": " + FAILED_STEP[static_cast<int>(what)] + ": " +
           oneLineExcerpt(reason) + "\n";
}

std::string unreachedDisplayLine(const char *program, Unreached why, const char *display,
                                 const char *said) {
    const std::string where = oneLineExcerpt(display ? display : "");
    const std::string words = oneLineExcerpt(said ? said : "");
    std::string reason;
    switch (why) {
    case Unreached::NoName: reason = "no display found (DISPLAY is not set)"; break;
    case Unreached::NoAnswer: reason = "cannot open the display " + where; break;
    case Unreached::Authorisation:
        reason = "the X server at " + where + " refused the authorisation (" + words +
                 "); check XAUTHORITY";
        break;
    case Unreached::Refusal:
        reason = "the X server at " + where + " refused the connection (" + words + ")";
        break;
    }
    return std::string(program) + ": " + FAILED_STEP[static_cast<int>(StartFailure::Display)] +
           ": " + reason + "\n";
}

//----------------------------------------------------------------------------
// The ends a running game shares with its start
//----------------------------------------------------------------------------

std::string lostDisplayLine(const char *program, const char *display) {
    return std::string(program) + ": lost the display " + oneLineExcerpt(display) +
           ": the connection to the X server was closed\n";
}

std::string xErrorLine(const char *program, const char *display, const char *error,
                       const char *request) {
    return std::string(program) + ": X error on the display " + oneLineExcerpt(display) + ": " +
           oneLineExcerpt(error) + " in request " + oneLineExcerpt(request) + "\n";
}
