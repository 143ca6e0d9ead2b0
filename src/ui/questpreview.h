#pragma once

#include "quest/check/questcheck.h"
#include "quest/definition.h"
#include "ui/questsnapshot.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;

// A modeless window that shows, while the user types, what the compile would write: the
// script check's findings on top and the exact __init__.py below.
class TPreviewForm : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewForm(QWidget* parent = nullptr);

    void setDecimalSeparator(QChar separator);
    // What the check knows beyond the quest, kept as given. Without one, and while it holds no
    // game database ids, a line under the findings says the ids were not checked; with ids, one
    // line for each of the quest's roles they could not check, and why.
    void setCheckContext(const QuestCheckContext& context);
    // Shows the quest given last, at once, without waiting for the pause in typing.
    void refreshNow();
    // Shows a quest read and checked already, at once; the quest, separator and context it was
    // made of are the ones given last from then on.
    void showSnapshot(std::shared_ptr<const QuestSnapshot> snapshot);
    // The context refreshNow checks against from now on; what is shown waits for the next snapshot.
    void keepCheckContext(const QuestCheckContext& context) { m_context = context; }

public slots:
    // Cheap to call on every keystroke: the work waits until typing pauses.
    void setQuest(const TQuestDefinition& quest);

signals:
    // A click on a finding: where the value it names sits in the main window.
    void findingActivated(const QuestFinding& finding);

private:
    void render(std::shared_ptr<const QuestSnapshot> snapshot);

    TQuestDefinition m_quest;
    QChar m_separator;
    QList<QuestFinding> m_findings;
    QTimer m_debounce;
    std::optional<QuestCheckContext> m_context;
    std::shared_ptr<const QuestSnapshot> m_shown;
    QListWidget* m_list;
    QLabel* m_idsNote;
    QPlainTextEdit* m_script;
};
