/*
 * Stacks a menu bar, a scrolling client area and a status bar in a window without gaps, and sizes
 * the window from the client size plus the height hints of both bars. The constructor sets the
 * pointers that drawnSize() reads, and place() builds on drawnSize().
 */
#include "ui/windowframe.h"

#include "ui/windowplace.h"

#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

WindowFrame::WindowFrame(QWidget* window, QWidget* client)
{
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes round the controls, not to their frame
    scroll->setWidget(client);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(scroll);
    // Where the last compile wrote its package, with a way to open that folder.
    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar);
}

QSize WindowFrame::drawnSize(QSize client) const
{
    return client + QSize(0, menuBar->sizeHint().height() + statusBar->sizeHint().height());
}

void WindowFrame::place(QWidget* window, QSize client) const
{
    const QSize outer = drawnSize(client) + ClassicFrame;
    placeWindow(window, 201, 102, outer.width(), outer.height());
    fitWindowToScreen(window);
    // placeWindow() gave exactly the drawn height, so less means that the screen cut it. The
    // window is fitted again because the added width may cross the screen's edge.
    if (window->height() < drawnSize(client).height()) {
        window->resize(window->width() + window->style()->pixelMetric(QStyle::PM_ScrollBarExtent), window->height());
        fitWindowToScreen(window);
    }
}
