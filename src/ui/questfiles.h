#pragma once

#include "quest/definition.h"
#include "quest/recovery.h"
#include "settings/settings.h"
#include "ui/questcontrols.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QuestUndo;
class QuestWatch;
class TmySQLClient;
class WaitLine;

// The main window's quest and its files: drafts and quest packages opened and saved (each a step
// that can be undone), whether the quest differs from what it was opened from or saved to, the
// recent files and the draft folder kept in the state folder, and the recovery draft.
class QuestFiles : public QObject {
    Q_OBJECT
public:
    // `settings` and the connection are the window's, read when a package is opened; `empty` is
    // the quest of a fresh window.
    QuestFiles(const QuestControls& controls, QuestUndo& undo, QuestWatch& watch, const TSettings& settings,
               TmySQLClient& client, WaitLine& wait, TQuestDefinition empty, QObject* parent);

    // Errors are shown; false then.
    bool loadDraft(const QString& path);
    bool saveDraft(const QString& path);
    bool loadPackage(const QString& folder);

    // The commands of the menus: with a file dialog where they need a name.
    void newQuest();
    void openDraft();
    void openPackage();
    void openRecent(const QString& path);
    void reopenLastQuest();
    void save();
    bool saveAs();

    // Whether the quest differs from the draft it was last opened from or saved to (from the
    // empty quest when there is none); the window's title shows it by its [*] mark.
    bool isQuestModified() const;
    void updateModified();
    // Asked on closing: true when the window may go (saved, or the changes discarded).
    bool mayLeaveQuest();

    // See TForm1::setStateFolder.
    void setStateFolder(const QString& folder);
    QString draftFolder() const;
    QStringList recentFiles() const { return m_state.recentFiles(); }
    void setDecimalSeparator(QChar separator);
    // On closing: the quest as it stands for recovery, the window's geometry for the next run.
    void keepForRecovery();
    void keepWindowGeometry(const QByteArray& geometry) { m_state.setWindowGeometry(geometry); }

signals:
    void recentFilesChanged(const QStringList& files);
    // Whether the previous run left a quest to reopen.
    void previousQuestFound(bool found);

private:
    void questSaved(const QString& path);
    void rememberRecent(const QString& path);
    // Shows a quest that replaces the whole quest, as one step named `text`.
    void replaceQuest(const QString& text, const TQuestDefinition& quest, const QString& path);

    QuestControls m_controls;
    QuestUndo& m_undo;
    QuestWatch& m_watch;
    const TSettings& m_settings;
    TmySQLClient& m_client;
    WaitLine& m_wait;
    TQuestDefinition m_emptyQuest;
    StateFolder m_state;
    RecoveryDraft* m_recovery = nullptr;
    // The quest as it was saved to (or opened from) each draft path; "" holds the empty quest.
    QHash<QString, TQuestDefinition> m_saved;
};
