/*
 * Finds the X screen that DISPLAY names, and that screen's root window on a connection.
 */
#include "platform/linux/X11Root.h"

#include <cstdlib>

namespace Platform {

int X11ScreenNumber()
{
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // Zero means DISPLAY could not be parsed, so screen 0 is used.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    return screenNumber;
}

xcb_window_t X11RootWindow(xcb_connection_t* connection, int screenNumber)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A screen number past the last screen gives the last screen's root.
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.data ? screens.data->root : xcb_window_t(XCB_NONE);
}

} // namespace Platform
