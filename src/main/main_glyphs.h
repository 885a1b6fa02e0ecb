#pragma once
// The pictures on the main window's speed buttons, drawn by the program
// itself. Each icon but the panel's close cross carries a greyed picture for
// the button's disabled state.
#include <QIcon>

namespace main_glyphs {

QIcon AddImages();
QIcon RemoveImages();
QIcon Preview();
QIcon About();
QIcon Execute();
QIcon CloseAdvertisement();

}  // namespace main_glyphs
