#include "window_manager_view.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wm_testing {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const {
        if (display) XCloseDisplay(display);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// The 32-bit items of `property` of `window` (atoms, windows, cardinals).
std::vector<unsigned long> Items(Display* display, unsigned long window, const char* property,
                                 Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool WindowManagerRuns() {
    const DisplayPtr display(XOpenDisplay(nullptr));
    return display && !Items(display.get(), DefaultRootWindow(display.get()),
                             "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
                           .empty();
}

ScreenRect ScreenRectOf(unsigned long window) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    ScreenRect rect;
    if (!display) return rect;
    auto* old = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    Window child = 0;
    if (XGetWindowAttributes(display.get(), window, &attributes) &&
        XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0,
                              &rect.x, &rect.y, &child)) {
        rect.width = attributes.width;
        rect.height = attributes.height;
    } else {
        rect = ScreenRect();
    }
    XSync(display.get(), False);
    XSetErrorHandler(old);
    return rect;
}

std::vector<long> FrameExtents(unsigned long window) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    std::vector<long> extents;
    if (!display) return extents;
    for (unsigned long value : Items(display.get(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL))
        extents.push_back(static_cast<long>(value));
    return extents;
}

bool Iconified(unsigned long window) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return false;
    const Atom state = XInternAtom(display.get(), "WM_STATE", False);
    const auto items = Items(display.get(), window, "WM_STATE", state);
    return !items.empty() && items.front() == IconicState;
}

bool ShownInside(unsigned long window, unsigned long ancestor) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return false;
    auto* old = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    bool inside = XGetWindowAttributes(display.get(), window, &attributes) &&
                  attributes.map_state == IsViewable;
    for (Window current = window; inside && current != ancestor;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display.get(), current, &root, &parent, &children, &count)) parent = 0;
        if (children) XFree(children);
        inside = parent != 0 && parent != root;
        current = parent;
    }
    XSync(display.get(), False);
    XSetErrorHandler(old);
    return inside;
}

std::vector<unsigned long> ManagedWindowsOf(long pid) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    std::vector<unsigned long> windows;
    if (!display) return windows;
    for (unsigned long window :
         Items(display.get(), DefaultRootWindow(display.get()), "_NET_CLIENT_LIST", XA_WINDOW)) {
        const auto owner = Items(display.get(), window, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.empty() && static_cast<long>(owner.front()) == pid) windows.push_back(window);
    }
    return windows;
}

bool CarriesStateAbove(unsigned long window) {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) return false;
    const Atom state = XInternAtom(display.get(), "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display.get(), "_NET_WM_STATE_ABOVE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display.get(), window, state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            found = found || reinterpret_cast<const unsigned long*>(data)[i] == above;
    if (data) XFree(data);
    return found;
}

struct StateRequests::Connection {
    DisplayPtr display{XOpenDisplay(nullptr)};
};

StateRequests::StateRequests() : connection_(std::make_unique<Connection>()) {
    if (Display* display = connection_->display.get()) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
}

StateRequests::~StateRequests() = default;

int StateRequests::LastAboveRequest(unsigned long window) {
    Display* display = connection_->display.get();
    if (!display) return -1;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XSync(display, False);
    int last = -1;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        const XClientMessageEvent& message = event.xclient;
        if (event.type != ClientMessage || message.message_type != state ||
            message.window != window || message.format != 32)
            continue;
        if (static_cast<Atom>(message.data.l[1]) == above ||
            static_cast<Atom>(message.data.l[2]) == above)
            last = static_cast<int>(message.data.l[0]);
    }
    return last;
}

}  // namespace wm_testing
