#include "platform/gui/window_functions.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>

#ifdef KALVORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kalvora {

void OfferMoveOnly(QWidget* window)
{
#ifdef KALVORA_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!reply) return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    // The Motif hints: which of functions and decorations are given, then each as bits.
    enum : uint32_t { kGivesFunctions = 1, kGivesDecorations = 2 };
    enum : uint32_t { kFunctionMove = 4 };
    enum : uint32_t { kDecorationBorder = 2, kDecorationTitle = 8 };
    const uint32_t hints[5] = {kGivesFunctions | kGivesDecorations, kFunctionMove, kDecorationBorder | kDecorationTitle,
                               0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32, 5, hints);
    xcb_flush(c);
#else
    (void)window;
#endif
}

}  // namespace kalvora
