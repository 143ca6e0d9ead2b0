#pragma once

#include "recordingsink.h"
#include "settings/settings.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <utility>

// A window test's own world: a temporary folder that holds the settings file the program is
// told to use, and a sink that records every message box instead of showing it. A test makes
// one in init() and drops it in cleanup() after its windows: dropping it puts the previous sink
// back and forgets the settings file, so that no test sees another's.
template <class Sink = RecordingSink> class WindowSandbox {
public:
    enum class Settings {
        Missing, // no settings file: the first activation opens the setup window
        Empty,   // an empty settings file: the main window stays the active one
    };

    template <class... SinkArguments>
    explicit WindowSandbox(Settings settings = Settings::Missing, SinkArguments&&... arguments)
        : sink(std::forward<SinkArguments>(arguments)...)
    {
        m_made = m_dir.isValid();
        if (m_made && settings == Settings::Empty) {
            QFile file(settingsFile());
            m_made = file.open(QIODevice::WriteOnly);
        }
        setSettingsFilePath(settingsFile());
    }
    ~WindowSandbox() { setSettingsFilePath(QString()); }
    WindowSandbox(const WindowSandbox&) = delete;
    WindowSandbox& operator=(const WindowSandbox&) = delete;

    // False when the folder, or the empty settings file asked for, could not be made.
    bool isValid() const { return m_made; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("config.ini")); }

private:
    // First made, last gone: the sink is restored before the folder is removed.
    QTemporaryDir m_dir;
    bool m_made = false;

public:
    Sink sink;
};
