// The close asked of a box SDL draws in the game's own process. It goes through a
// connection of its own (xcb, whose requests each get their own error, where Xlib's would
// reach the game's handler of a refused request), from the thread that watches for stop
// signals while the game's thread is held in the box's loop. The box is known by the
// windows made on the screen since it was asked for (a window of another program with the
// same caption is never closed), its caption, and the game's window it stands over.
#include "platform/win32/box_close.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The longest caption looked for, in the 4-byte units a property is read in (1 KiB).
const uint32_t kCaptionUnits = 256;

uint32_t AtomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}  // namespace

namespace platform {

BoxCloser::BoxCloser(unsigned long parent, const std::string& caption)
    : m_parent(static_cast<uint32_t>(parent)), m_caption(caption)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
    {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; screen.rem > 0 && i < screenNumber; ++i)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
    {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screen.data->root;
    // Told of every window made on the screen; checked, so that the server has taken it
    // before SDL makes the box.
    const uint32_t made = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, m_root, XCB_CW_EVENT_MASK, &made)));
    m_protocols = AtomNamed(connection, "WM_PROTOCOLS");
    m_deleteWindow = AtomNamed(connection, "WM_DELETE_WINDOW");
}

BoxCloser::~BoxCloser()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool BoxCloser::Close()
{
    if (!m_connection)
        return false;
    for (xcb_generic_event_t* event; (event = xcb_poll_for_event(m_connection)) != nullptr; std::free(event))
        if ((event->response_type & 0x7f) == XCB_CREATE_NOTIFY)
            m_made.push_back(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
    bool asked = false;
    for (uint32_t window : m_made)
    {
        if (!IsTheBox(window))
            continue;
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = window;
        close.type = m_protocols;
        close.data.data32[0] = m_deleteWindow;
        close.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
        asked = true;
    }
    xcb_flush(m_connection);
    return asked;
}

bool BoxCloser::IsTheBox(uint32_t window)
{
    if (Property(window, XCB_ATOM_WM_NAME) != m_caption)
        return false;
    if (m_parent == 0)
        return true;
    const std::string over = Property(window, XCB_ATOM_WM_TRANSIENT_FOR);
    return over.size() == sizeof m_parent && std::memcmp(over.data(), &m_parent, sizeof m_parent) == 0;
}

// The property's bytes as the server holds them, "" for none (a window gone meanwhile).
std::string BoxCloser::Property(uint32_t window, uint32_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, kCaptionUnits),
        nullptr);
    std::string value;
    if (reply)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

}  // namespace platform
