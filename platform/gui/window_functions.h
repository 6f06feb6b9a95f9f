#pragma once
// What the window manager may do to a window beyond what its flags say.

class QWidget;

namespace kalvora {

// The window manager offers `window` to be moved only: no close, minimise or maximise, neither as
// a box on its frame nor from its window menu or a key. (A window whose flags ask for a title and
// no box at all is otherwise offered every function.) Call it before each show; where the window
// system has no such notion it does nothing.
void OfferMoveOnly(QWidget* window);

}  // namespace kalvora
