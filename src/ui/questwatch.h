#pragma once

#include "ui/questcontrols.h"
#include "ui/questsnapshot.h"

#include <QObject>
#include <QTimer>

#include <memory>

// Watches the main window's quest once for all who show what the check finds: after a change,
// and once typing pauses, it reads the quest from the controls, makes its plan and runs the check,
// one snapshot for the marks, the preview and recovery alike.
class QuestWatch : public QObject {
    Q_OBJECT
public:
    // A check reads every table, so typing is checked once it pauses.
    static constexpr int TypingPause = 250;

    QuestWatch(const QuestControls& controls, QObject* parent);

    // Something the check reads changed: checked after `delay` ms. A check due at once stays due
    // at once; typing restarts its pause. The controls' own changes are watched here; the quest's
    // texts, the undo history and what the check knows beyond the quest are told by the window.
    void schedule(int delay);
    // Runs a check that is due now, without waiting for its pause.
    void refreshPending();
    // Reads and checks the quest now.
    void refreshNow();

    // The snapshot taken last, taken now when there is none yet.
    std::shared_ptr<const QuestSnapshot> current();
    // How many checks the watch has run: one a change, however many show it.
    int checkCount() const { return m_checks; }

signals:
    // A new snapshot; `questChanged` when its quest differs from the one before it (before the
    // first, from the quest the controls held when the watch began).
    void checked(const std::shared_ptr<const QuestSnapshot>& snapshot, bool questChanged);

private:
    void watchControls();

    QuestControls m_controls;
    QTimer m_timer;
    std::shared_ptr<const QuestSnapshot> m_snapshot;
    TQuestDefinition m_lastQuest;
    int m_checks = 0;
};
