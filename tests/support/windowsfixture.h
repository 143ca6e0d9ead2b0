#pragma once

#include "app/programwindows.h"
#include "db/mysqlclient.h"
#include "ui/questgen.h"

#include <QApplication>
#include <QTest>

// The program's ten windows, created and connected the way the program does it, for tests that
// drive them. Nothing is shown until a test shows the main window.
class WindowsFixture : public ProgramWindows {
public:
    // Shows the main window as the program starts and waits until a window of the program is
    // active: the first activation may hand the focus on to the setup window at once.
    TForm1& showMain()
    {
        main().show();
        main().activateWindow();
        if (!QTest::qWaitFor([] { return QApplication::activeWindow() != nullptr; }))
            qWarning("no window became active");
        return main();
    }

    // Shows the main window and waits until it is the active window itself (the settings file
    // exists, so no setup window takes the focus).
    TForm1& showMainActive()
    {
        TForm1& f = showMain();
        f.activateWindow();
        if (!QTest::qWaitFor([&f] { return QApplication::activeWindow() == &f; }))
            qWarning("the main window did not become active");
        return f;
    }

    // Shows the main window with its connection aimed at a test server (the program always
    // talks to port 3306) and waits until its first activation has connected.
    TForm1& showMainConnected(int port)
    {
        main().mySQLClient1->Port = port;
        main().show();
        main().activateWindow();
        if (!QTest::qWaitFor([this] { return main().mySQLClient1->Connected(); }))
            qWarning("the main window did not connect");
        return main();
    }
};
