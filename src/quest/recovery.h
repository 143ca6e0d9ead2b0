#pragma once

#include "quest/definition.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// Where the program keeps what it remembers between runs, apart from the settings file:
// $XDG_STATE_HOME/orvane, else ~/.local/state/orvane. Files in it are owner-only.
class StateFolder {
public:
    // The folder for this user.
    static QString defaultPath();

    StateFolder() = default;
    explicit StateFolder(QString path) : m_path(std::move(path)) {}
    // The folder at path when it can be trusted with what the program reads back from it: it
    // belongs to the user and no one else can write in it. Otherwise a folder that keeps
    // nothing, and one message through the seam names the folder and what to do.
    static StateFolder usable(const QString& path);
    // An empty path keeps nothing: nothing is read or written.
    bool isEnabled() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;

    // Creates the folder (and missing parents) owner-only. Throws EInOutError.
    void create() const;

    // The folder of the last draft saved or opened; empty when none is remembered.
    QString draftFolder() const;
    // Remembers it; a failure to write is not worth interrupting the user for, so it is dropped.
    void setDraftFolder(const QString& folder) const;

    // The drafts and quest packages opened or saved last, newest first; as forgiving to write.
    static constexpr int MaxRecentFiles = 8;
    QStringList recentFiles() const;
    void addRecentFile(const QString& path) const;

    // The main window's size and place when it was last closed, as QWidget::saveGeometry gives it.
    QByteArray windowGeometry() const;
    void setWindowGeometry(const QByteArray& geometry) const;

private:
    QJsonObject readState() const;
    // Sets one key of state.json, keeping the others.
    void writeState(const QString& key, const QJsonValue& value) const;

    QString m_path;
};

// The quest in the main window, kept on disk a short moment after each change, so a crash, a
// kill or a closed window loses at most that moment. The recovery draft of the previous run
// is set aside at start (and offered back), so the new run does not write over it.
class RecoveryDraft : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 500;

    // `read` gives the quest as it stands; `empty` is the quest of a fresh window.
    RecoveryDraft(StateFolder folder, TQuestDefinition empty, std::function<TQuestDefinition()> read,
                  QObject* parent = nullptr);

    // Sets the previous run's recovery draft aside unless it holds the empty quest, and removes
    // the temporary files a killed run may have left.
    void keepPreviousRun();
    // The quest the previous run left, when it is not the empty quest.
    std::optional<TQuestDefinition> previousQuest() const;

    // Writes the quest within DelayMs; more changes meanwhile are written by the same write.
    void schedule();
    // Writes the quest now when it differs from what was last written. A failure is told once
    // through the seam, and again only after a write has succeeded since.
    void writeNow();

    QString path() const;
    QString previousPath() const;

    // The separator the window's drop rates are written with: the drafts kept name it, and the
    // previous run's are read in it. The locale's unless set.
    void setDecimalSeparator(QChar separator) { m_separator = separator; }

private:
    StateFolder m_folder;
    TQuestDefinition m_empty;
    std::function<TQuestDefinition()> m_read;
    QChar m_separator;
    QTimer m_timer;
    QByteArray m_written;
    bool m_failureTold = false;
};
