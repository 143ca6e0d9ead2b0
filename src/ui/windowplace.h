#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// The frame the layouts are drawn for: 4 px borders and a 19 px title bar.
inline constexpr QSize ClassicFrame(8, 27);

// Where a window's outer frame goes so that it lies within the area: moved only as far as it
// has to. A frame larger than the area keeps its top-left corner, and so its title bar, inside.
inline QPoint fitIntoArea(const QRect& outer, const QRect& area)
{
    const int x = std::max(std::min(outer.x(), area.x() + area.width() - outer.width()), area.x());
    const int y = std::max(std::min(outer.y(), area.y() + area.height() - outer.height()), area.y());
    return {x, y};
}

// Places a window by its outer frame, as the window's layout is drawn: the client area is
// the outer size less a classic frame (4 px borders, 19 px title bar), so controls placed
// from the client's top-left corner fit as drawn. A place that would put part of the frame
// off the screen's free area (a small screen, large display scaling) moves just enough to fit.
inline void placeWindow(QWidget* window, int x, int y, int outerWidth, int outerHeight)
{
    const QRect outer(x, y, outerWidth, outerHeight);
    const QScreen* screen = QGuiApplication::screenAt(outer.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    window->move(screen ? fitIntoArea(outer, screen->availableGeometry()) : outer.topLeft());
    window->resize(outer.size() - ClassicFrame);
}

// Makes a resizable window no larger than the free area of its screen, moved as far as it has to,
// so all of its frame lies on the screen (a laptop with display scaling); what does not fit scrolls.
inline void fitWindowToScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(window->pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->resize(window->size().boundedTo(area.size() - ClassicFrame));
    window->move(fitIntoArea(QRect(window->pos(), window->size() + ClassicFrame), area));
}

// Where a window's outer frame goes beside another's (`anchor`, its outer frame): on the side
// with more free room, right or left, level with its top and `step` pixels lower for each window
// placed there before it, so several stand staggered rather than on top of each other. A side
// narrower than the window but at least `minWidth` wide takes it narrower; only when neither side
// has that much does it overlap the anchor, as little as the area allows.
inline QRect besideWindow(const QRect& anchor, QSize outer, const QRect& area, int step, int minWidth)
{
    const int roomRight = area.x() + area.width() - (anchor.x() + anchor.width());
    const int roomLeft = anchor.x() - area.x();
    const int room = std::max(roomRight, roomLeft);
    if (room >= minWidth)
        outer.setWidth(std::min(outer.width(), room));
    const int x = roomRight >= roomLeft ? anchor.x() + anchor.width() : anchor.x() - outer.width();
    const QRect placed(QPoint(x, anchor.y() + step), outer);
    return QRect(fitIntoArea(placed, area), outer);
}

// Keeps a window whose controls sit at fixed places at the size they are laid out for: it cannot
// be resized, and offers no maximise button, which would only add empty room beside the controls.
inline void fixWindowSize(QWidget* window)
{
    window->setFixedSize(window->size());
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

// Sizes a resizable window that has no place of its own: as asked, but no larger than the free
// area of the screen, so that all of it can lie on the screen.
inline void sizeWithinScreen(QWidget* window, int width, int height)
{
    const QScreen* screen = window->screen();
    const QSize area = screen ? screen->availableGeometry().size() - ClassicFrame : QSize(width, height);
    window->resize(std::min(width, area.width()), std::min(height, area.height()));
}

// The layouts are drawn for an 8 pt bitmap font at 96 dpi (11 px); the application's own
// font family at that pixel size keeps every caption inside its fixed control.
inline void applyWindowFont(QWidget* window)
{
    QFont font = window->font();
    font.setPixelSize(11);
    window->setFont(font);
}
