#pragma once

#include <xcb/xcb.h>

namespace Platform {

// The number of the X screen that the process was started on (the one that DISPLAY names), 0 when
// DISPLAY names none.
int X11ScreenNumber();

// The root window of that screen on `connection`; XCB_NONE when the server has no screen at all.
xcb_window_t X11RootWindow(xcb_connection_t* connection, int screenNumber);

} // namespace Platform
