#include "platform/WindowManagement.h"

#include "core/GlobalLogger.h"
#include "platform/linux/X11Root.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace Platform {

namespace {

// On X11 a window manager announces itself through the root window's property
// "_NET_SUPPORTING_WM_CHECK": the id of a window of its own, whose property of the same name
// names that window again. A window manager that ended without cleaning up leaves the root's
// property behind, naming a window that is gone: the window itself is looked at too.
// The root's property and the named window's end are followed on Qt's own connection, so that a
// window manager that starts or stops later is seen at once, with no polling.
class X11WindowManagement final : public WindowManagement, public QAbstractNativeEventFilter {
public:
    explicit X11WindowManagement(xcb_connection_t* connection)
        : m_connection(connection)
        , m_root(X11RootWindow(connection, X11ScreenNumber()))
    {
        static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        m_checkAtom = atom ? atom->atom : xcb_atom_t(XCB_NONE);
        std::free(atom);
        if (m_checkAtom == XCB_NONE || m_root == XCB_NONE) {
            GlobalLogger::Instance()->message(QtWarningMsg,
                                              "The X server cannot be asked for a window manager (%s); the "
                                              "window counts on one to maximize it",
                                              name);
            return;
        }

        followRoot();
        setManaged(findManager());
        GlobalLogger::Instance()->message(QtInfoMsg, "The X server %s window manager (%s)%s.",
                                          isManaged() ? "has a" : "has no", name,
                                          isManaged() ? "" : ": the window maximizes itself");
    }

    ~X11WindowManagement() override
    {
        if (m_filtering && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window != m_root || notify->atom != m_checkAtom)
                return false;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (m_checkWindow == XCB_NONE || notify->window != m_checkWindow)
                return false;
            break;
        }
        default: return false;
        }
        // The server is asked again rather than the event believed: the event may have waited in
        // the queue while the window manager changed once more.
        const bool managed = findManager();
        if (managed != isManaged())
            GlobalLogger::Instance()->message(QtInfoMsg, "A window manager %s.", managed ? "started" : "stopped");
        setManaged(managed);
        return false; // Qt's own handlers may want it too.
    }

private:
    // Asks for the changes of the root window's properties, beside the events that Qt already
    // takes there: an event mask is the connection's own, and a new one would replace Qt's.
    void followRoot()
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    // The window that the property of `window` names; XCB_NONE when it names none or `window` is
    // gone (the error is taken here, not left for Qt to report).
    xcb_window_t namedBy(xcb_window_t window) const
    {
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_checkAtom, XCB_ATOM_WINDOW, 0, 1), &error);
        xcb_window_t named = XCB_NONE;
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
            xcb_get_property_value_length(reply) >= int(sizeof named))
            std::memcpy(&named, xcb_get_property_value(reply), sizeof named);
        std::free(reply);
        std::free(error);
        return named;
    }

    // Whether a window manager runs; its window is followed from now on.
    bool findManager()
    {
        m_checkWindow = XCB_NONE;
        const xcb_window_t named = namedBy(m_root);
        if (named == XCB_NONE)
            return false;
        // The window's end is asked for before the window is looked at, so that an end in between
        // is not lost. A window already gone fails the request.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, named, XCB_CW_EVENT_MASK, &mask));
        if (error) {
            std::free(error);
            return false;
        }
        if (namedBy(named) != named)
            return false;
        m_checkWindow = named;
        return true;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_checkAtom = XCB_NONE;
    // The window manager's own window while one runs, else XCB_NONE.
    xcb_window_t m_checkWindow = XCB_NONE;
    bool m_filtering = false;
};

} // namespace

std::unique_ptr<WindowManagement> CreateWindowManagement()
{
    // Elsewhere the desktop always manages the windows (a Wayland compositor), or the platform
    // maximizes them itself (the off-screen platform).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::make_unique<WindowManagement>();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        GlobalLogger::Instance()->message(QtWarningMsg, "No X connection to ask for a window manager; the window "
                                                        "counts on one to maximize it");
        return std::make_unique<WindowManagement>();
    }
    return std::make_unique<X11WindowManagement>(x11->connection());
}

} // namespace Platform
