#pragma once
// A desktop of the test's own: an X server (Xvfb) of a given size with a window manager
// (openbox), and a second X connection that reads what they show: which windows are mapped,
// where their frames lie, their stacking and the window manager's properties. The test program
// runs its windows on it through the xcb platform.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <QRect>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xvfb_server.h"

namespace kalvora::testing {

class XDesktop {
public:
    ~XDesktop()
    {
        if (dpy_) XCloseDisplay(dpy_);
        for (pid_t pid : {wm_, server_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }

    // Starts the server and the window manager; empty with the reason in `why` when either is
    // missing. On success DISPLAY names the server.
    QString start(const char* screen, QString& why)
    {
        const std::string display = startServer(screen);
        if (display.empty()) {
            why = QStringLiteral("Xvfb could not be started (is the xvfb package installed?)");
            return {};
        }
        dpy_ = XOpenDisplay(display.c_str());
        if (!dpy_) {
            why = QStringLiteral("cannot connect to Xvfb");
            return {};
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
        wm_ = ::fork();
        if (wm_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The window manager is ready once it has announced itself on the root window.
        for (int i = 0; i < 300 && windowManagerName().isEmpty(); ++i) {
            if (::waitpid(wm_, nullptr, WNOHANG) == wm_) {
                wm_ = -1;
                why = QStringLiteral("the window manager could not be started (is the openbox package installed?)");
                return {};
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&p, 1, 100);
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
            }
        }
        XSelectInput(dpy_, DefaultRootWindow(dpy_), NoEventMask);
        if (windowManagerName().isEmpty()) {
            why = QStringLiteral("the window manager did not start");
            return {};
        }
        return QString::fromStdString(display);
    }

    Display* display() const { return dpy_; }
    QRect screen() const
    {
        return {0, 0, DisplayWidth(dpy_, DefaultScreen(dpy_)), DisplayHeight(dpy_, DefaultScreen(dpy_))};
    }

    QString windowManagerName() const
    {
        const std::vector<unsigned long> check = property(DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
        return check.empty() ? QString() : QStringLiteral("running");
    }

    bool viewable(unsigned long window) const
    {
        XSync(dpy_, False);
        XWindowAttributes a;
        return XGetWindowAttributes(dpy_, window, &a) && a.map_state == IsViewable;
    }

    // The window's client area in root coordinates.
    QRect clientRect(unsigned long window) const
    {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy_, window, &a)) return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        return {x, y, a.width, a.height};
    }

    // The client area grown by the frame the window manager drew around it.
    QRect frameRect(unsigned long window) const
    {
        const QRect client = clientRect(window);
        const std::vector<unsigned long> e = property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (e.size() != 4) return client;
        return client.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }

    // The names of the atoms in an atom-list property (_NET_WM_STATE, _NET_WM_WINDOW_TYPE,
    // _NET_WM_ALLOWED_ACTIONS).
    QStringList atoms(unsigned long window, const char* name) const
    {
        QStringList names;
        for (unsigned long atom : property(window, name, XA_ATOM)) {
            char* text = XGetAtomName(dpy_, atom);
            if (text) names << QString::fromLatin1(text);
            XFree(text);
        }
        return names;
    }

    // The 32-bit values of a property of any type (_MOTIF_WM_HINTS).
    std::vector<unsigned long> values(unsigned long window, const char* name) const
    {
        return property(window, name, AnyPropertyType);
    }

    // Asks the window manager to close the window, as a task bar or pager does.
    void requestClose(unsigned long window) const
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(dpy_, "_NET_CLOSE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[1] = 2;  // from a pager
        XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy_);
    }

    // The managed windows from bottom to top, as the window manager stacks them.
    std::vector<unsigned long> stacking() const
    {
        return property(DefaultRootWindow(dpy_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    }

private:
    std::vector<unsigned long> property(unsigned long window, const char* name, Atom type) const
    {
        XSync(dpy_, False);
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, name, False), 0, 1024, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return values;
    }

    std::string startServer(const char* screen) { return StartXvfb(screen, server_); }

    Display* dpy_ = nullptr;
    pid_t server_ = -1;
    pid_t wm_ = -1;
};

}  // namespace kalvora::testing
