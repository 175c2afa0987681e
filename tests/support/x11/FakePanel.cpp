// A stand-in desktop panel for tests on a virtual X server: it opens its own X connection and maps
// a dock window along the bottom edge of the screen, the given number of pixels high, that
// reserves its room with the struts a panel sets (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL). A
// window manager then leaves that room out of the work area it gives the other windows.
//   fake-panel <height>
// It answers "reserved" on its standard output once the root window's work area (_NET_WORKAREA)
// leaves the panel out, and ends at "quit" or at the end of its input, which takes the panel
// away. With no window manager to take the struts in, it says so on its error output and ends
// with 1 after 20 seconds.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

// The bottom edge of the first work area, or -1 while the root window has none.
int WorkAreaBottom(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t workArea)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, workArea, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    int bottom = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        bottom = int(values[1] + values[3]);
    }
    std::free(reply);
    return bottom;
}

} // namespace

int main(int argc, char** argv)
{
    const int height = argc > 1 ? std::atoi(argv[1]) : 0;
    if (height <= 0) {
        std::fprintf(stderr, "fake panel: give the panel's height in pixels\n");
        return 2;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "fake panel: no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    const int width = screen->width_in_pixels;
    const int screenHeight = screen->height_in_pixels;

    // The work area's changes, asked for before the panel shows, so that none is lost.
    const xcb_atom_t workArea = Atom(connection, "_NET_WORKAREA");
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &rootEvents);

    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->black_pixel};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, int16_t(screenHeight - height),
                      uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    const xcb_atom_t dock = Atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // Left, right, top, bottom; then the partial form's start and end of each side's span.
    const uint32_t strut[12] = {0, 0, 0, uint32_t(height), 0, 0, 0, 0, 0, 0, 0, uint32_t(width - 1)};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom(connection, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    // Waits for the window manager, which may start after the panel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
        const int bottom = WorkAreaBottom(connection, screen->root, workArea);
        if (bottom > 0 && bottom <= screenHeight - height)
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            std::fprintf(stderr, "fake panel: no window manager took the panel's room in (work area down to %d)\n",
                         bottom);
            return 1;
        }
        pollfd events{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&events, 1, int(left.count()));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
        if (xcb_connection_has_error(connection) != 0)
            return 1;
    }
    std::printf("reserved\n");
    std::fflush(stdout);

    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "quit", 4) == 0)
            break;
    }
    xcb_disconnect(connection);
    return 0;
}
