#pragma once

#include <QFont>
#include <QWidget>

// Places a window by its outer frame, as the window's layout is drawn: the client area is
// the outer size less a classic frame (4 px borders, 19 px title bar), so controls placed
// from the client's top-left corner fit as drawn.
inline void placeWindow(QWidget* window, int x, int y, int outerWidth, int outerHeight)
{
    window->move(x, y);
    window->resize(outerWidth - 8, outerHeight - 27);
}

// The layouts are drawn for an 8 pt bitmap font at 96 dpi (11 px); the application's own
// font family at that pixel size keeps every caption inside its fixed control.
inline void applyWindowFont(QWidget* window)
{
    QFont font = window->font();
    font.setPixelSize(11);
    window->setFont(font);
}
