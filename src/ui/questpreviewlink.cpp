#include "questpreviewlink.h"

#include "questcheck.h"
#include "questcontrols.h"
#include "questgen.h"
#include "questpreview.h"
#include "windowplace.h"

#include <QScreen>

QuestPreviewLink::QuestPreviewLink(TForm1* form) : QObject(form), m_form(form) {}

void QuestPreviewLink::open()
{
    if (!m_preview) {
        m_preview = new TPreviewForm(m_form);
        m_preview->setWindowFlag(Qt::Window);
        // Beside the main window, so quest and script are read together; moved as far as the
        // screen needs, so all of it stays on the screen.
        const QRect frame = m_form->frameGeometry();
        const QRect outer(QPoint(frame.right() + 8, frame.top()), m_preview->size() + ClassicFrame);
        const QScreen* screen = m_form->screen();
        m_preview->move(screen ? fitIntoArea(outer, screen->availableGeometry()) : outer.topLeft());
        connect(m_preview, &TPreviewForm::findingActivated, this,
                [this](const QuestFinding& finding) { showQuestFinding(*m_form, finding); });
        // Reading the controls costs a pass over the tables, so it waits for a pause in typing.
        m_timer.setSingleShot(true);
        m_timer.setInterval(250);
        connect(&m_timer, &QTimer::timeout, this, &QuestPreviewLink::update);
        watchQuestChanges();
        // Ids dropped with a connection or read anew reach the preview at once, not at its next opening.
        connect(m_form, &TForm1::checkContextChanged, this,
                [this] { m_preview->setCheckContext(m_form->checkContext()); });
    }
    m_preview->setDecimalSeparator(m_form->decimalSeparator());
    // The quest folder and the game database are read when the preview opens, not as one types.
    m_preview->setCheckContext(m_form->refreshCheckContext());
    m_preview->setQuest(m_form->questDefinition());
    m_preview->refreshNow();
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

void QuestPreviewLink::watchQuestChanges()
{
    const auto changed = [this] {
        if (m_preview && m_preview->isVisible())
            m_timer.start();
    };
    for (QLineEdit* edit : m_form->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, changed);
    for (QCheckBox* box : {m_form->CheckBox1, m_form->CheckBox2})
        connect(box, &QCheckBox::toggled, this, changed);
    const QList<QAbstractItemModel*> models{m_form->StringGrid1->model(), m_form->StringGrid2->model(),
                                            m_form->StringGrid3->model(), m_form->ListBox1->model()};
    for (QAbstractItemModel* model : models) {
        // The marks of the check's findings set only looks, no text of the quest.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [changed](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                        changed();
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    }
}

void QuestPreviewLink::update()
{
    if (!m_preview)
        return;
    m_preview->setDecimalSeparator(m_form->decimalSeparator());
    m_preview->setQuest(m_form->questDefinition());
}
