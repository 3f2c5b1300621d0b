// How a game's window names itself to the desktop: its class, title, process
// and icon.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "game_window.h"
#include "xsession.h"

// What runs in a session before the game starts (a window manager, say),
// kept until the check ends.
using DesktopSetUp = std::function<std::shared_ptr<void>(XSession &)>;

// The window's class is (name, name) and its icon is the one drawn from the
// game's SVG at build time (iconPpm: colours, iconPgm: opacity). Its title
// (WM_NAME, and _NET_WM_NAME in UTF-8) is the menu entry's Name; it carries
// _NET_WM_PID (the game's) with WM_CLIENT_MACHINE (this host), and
// _NET_WM_ICON at sizes 16 to 64, each pixel as in the renderings made at
// build time beside iconPpm (net_wm_icon_SIZE.pam). On a bare
// Xvfb or on the desktop `setUp` starts.
void expectIdentity(const GameWindow &game, const std::string &iconPpm,
                    const std::string &iconPgm, const DesktopSetUp &setUp = nullptr);
