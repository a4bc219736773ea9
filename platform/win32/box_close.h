// A close asked of the box SDL draws in the game's own process when it could not start a
// process for it (no pipe or process left): the box's loop waits on its own connection to
// the X server and on nothing else, so a stop signal reaches it as the window manager's
// close does, which the box takes as its close button (internal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform {

class BoxCloser
{
public:
    // Made before the box is shown: the windows made from then on are the box's candidates.
    // `parent` is the X11 window the box stands over (0 for none). Asks nothing where no X
    // server can be reached.
    BoxCloser(unsigned long parent, const std::string& caption);
    ~BoxCloser();
    BoxCloser(const BoxCloser&) = delete;
    BoxCloser& operator=(const BoxCloser&) = delete;

    // Asks the box to close: each window made since, captioned as the box and standing
    // over `parent` where it has one. False while there is none yet.
    bool Close();

private:
    bool IsTheBox(uint32_t window);
    std::string Property(uint32_t window, uint32_t property);

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_protocols = 0;
    uint32_t m_deleteWindow = 0;
    uint32_t m_parent = 0;
    std::string m_caption;
    std::vector<uint32_t> m_made;
};

}  // namespace platform
