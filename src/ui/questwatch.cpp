/*
 * Turns changes in the main window's quest controls into checks. Field and table signals end in
 * schedule, which arms one single-shot timer; when it fires, refreshNow reads the controls, builds
 * a snapshot, keeps it and emits it. Changes that arrive before the timer fires therefore share
 * one check. refreshPending and current hand over a result without waiting for the event loop.
 */
#include "ui/questwatch.h"

#include "quest/questfields.h"
#include "ui/stringgrid.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

QuestWatch::QuestWatch(const QuestControls& controls, QObject* parent)
    : QObject(parent), m_controls(controls), m_lastQuest(readQuest(controls))
{
    setObjectName(QStringLiteral("questWatch"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QuestWatch::refreshNow);
    watchControls();
    // The first check runs from the event loop, so a receiver connected right after construction
    // still gets it.
    schedule(0);
}

void QuestWatch::watchControls()
{
    for (const QuestField& field : kQuestFields) {
        if (field.text)
            connect(fieldEdit(m_controls, field), &QLineEdit::textChanged, this, [this] { schedule(TypingPause); });
        else
            connect(fieldBox(m_controls, field), &QCheckBox::toggled, this, [this] { schedule(0); });
    }
    // A table changes by a button, an undo step or a draft, never key by key: checked at once.
    const QAbstractItemModel* models[] = {m_controls.drops->model(), m_controls.rewards->model(),
                                          m_controls.exchanges->model(), m_controls.starters->model()};
    for (const QAbstractItemModel* model : models) {
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    // The marks' own roles change no text.
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                        schedule(0);
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { schedule(0); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { schedule(0); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(0); });
    }
}

void QuestWatch::schedule(int delay)
{
    // An active timer with interval 0 is a check due at once, which a typing pause must not put
    // off. A running pause is restarted instead: keys at 0 and 200 ms give one check at 450 ms.
    if (m_timer.isActive() && m_timer.interval() == 0)
        return;
    m_timer.start(delay);
}

void QuestWatch::refreshPending()
{
    if (m_timer.isActive())
        refreshNow();
}

void QuestWatch::refreshNow()
{
    // Without this, a timer still pending would repeat the check just made.
    m_timer.stop();
    auto snapshot = std::make_shared<const QuestSnapshot>(readQuest(m_controls), m_controls.owner->decimalSeparator(),
                                                          m_controls.owner->checkContext());
    ++m_checks;
    // Compared before m_lastQuest is replaced.
    const bool questChanged = snapshot->quest() != m_lastQuest;
    m_lastQuest = snapshot->quest();
    m_snapshot = std::move(snapshot);
    // A copy: a handler may bring the next snapshot before the others have seen this one.
    const std::shared_ptr<const QuestSnapshot> taken = m_snapshot;
    emit checked(taken, questChanged);
}

std::shared_ptr<const QuestSnapshot> QuestWatch::current()
{
    if (!m_snapshot)
        refreshNow();
    return m_snapshot;
}
