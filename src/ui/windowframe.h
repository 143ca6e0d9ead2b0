#pragma once

#include <QSize>

class QMenuBar;
class QScrollArea;
class QStatusBar;
class QWidget;

// The main window around its controls: a menu bar above, the client area in a scroll area (for a
// window smaller than the controls are drawn for), a status bar below.
struct WindowFrame {
    QMenuBar* menuBar;
    QScrollArea* scroll;
    QStatusBar* statusBar;

    // Builds the frame in window, around client.
    WindowFrame(QWidget* window, QWidget* client);
    // The size the window is drawn at, its client area the size given.
    QSize drawnSize(QSize client) const;
    // Puts the window where it is drawn and fits it to the screen; cut in height, it scrolls,
    // widened by the scroll bar where the screen has room, so that only the height scrolls.
    void place(QWidget* window, QSize client) const;
};
