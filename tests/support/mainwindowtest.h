#pragma once

#include "windowsandbox.h"
#include "windowsfixture.h"

#include <memory>

// What the tests of the main window share: an empty settings file, so that the main window stays
// the active one (no setup window) and its failing connection attempt is only recorded, and the
// program's windows, made anew by each test that shows them. A test class derives from it beside
// QObject, opens the sandbox in init() and closes it in cleanup(): the windows go first.
class MainWindowTest {
protected:
    std::unique_ptr<WindowSandbox<>> m_sandbox;
    std::unique_ptr<WindowsFixture> m_windows;

    bool openSandbox()
    {
        m_sandbox = std::make_unique<WindowSandbox<>>(WindowSandbox<>::Settings::Empty);
        return m_sandbox->isValid();
    }
    void closeSandbox()
    {
        m_windows.reset();
        m_sandbox.reset();
    }

    TForm1& showWindows()
    {
        m_windows = std::make_unique<WindowsFixture>();
        return m_windows->showMainActive();
    }

    QString stateFolder() const { return m_sandbox->filePath(QStringLiteral("state/orvane")); }
};
