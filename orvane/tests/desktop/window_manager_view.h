// The player's top-level window as a window manager sees it, for the tests under X: the
// _NET_WM_STATE it carries, and the requests to change that state, which go to the root
// window, where a window manager receives them (the test display runs none).
#pragma once

#include <memory>
#include <vector>

namespace wm_testing {

// True when a window manager runs on the display (it names its check window on the root).
bool WindowManagerRuns();

// A window's rectangle on the screen, as the X server places it; all 0 when it is no window.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};
ScreenRect ScreenRectOf(unsigned long window);

// The frame a window manager draws around `window` (_NET_FRAME_EXTENTS: left, right, top,
// bottom); empty when none is told.
std::vector<long> FrameExtents(unsigned long window);

// True when the window manager shows `window` iconified (its WM_STATE is IconicState).
bool Iconified(unsigned long window);

// True when `window` lies inside `ancestor` in the X server's tree of windows and is shown there
// (mapped, and its ancestors as well).
bool ShownInside(unsigned long window, unsigned long ancestor);

// The top-level windows of process `pid` that the window manager manages
// (_NET_CLIENT_LIST); empty when none runs.
std::vector<unsigned long> ManagedWindowsOf(long pid);

// True when `window` carries _NET_WM_STATE_ABOVE in its _NET_WM_STATE.
bool CarriesStateAbove(unsigned long window);

// Listens for _NET_WM_STATE requests from the moment it is made.
class StateRequests {
public:
    StateRequests();
    ~StateRequests();
    StateRequests(const StateRequests&) = delete;
    StateRequests& operator=(const StateRequests&) = delete;

    // The last request about _NET_WM_STATE_ABOVE for `window` received so far: 1 add, 0
    // remove, -1 none since the last call.
    int LastAboveRequest(unsigned long window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace wm_testing
