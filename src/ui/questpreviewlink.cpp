#include "ui/questpreviewlink.h"

#include "quest/check/questcheck.h"
#include "ui/questpreview.h"
#include "ui/questwatch.h"
#include "ui/windowplace.h"

#include <QScreen>

QuestPreviewLink::QuestPreviewLink(const QuestControls& controls, QuestWatch& watch, QObject* parent)
    : QObject(parent), m_controls(controls), m_watch(watch)
{
}

void QuestPreviewLink::open()
{
    QWidget* const window = m_controls.window;
    if (!m_preview) {
        m_preview = new TPreviewForm(window);
        m_preview->setWindowFlag(Qt::Window);
        // Beside the main window, so quest and script are read together; moved as far as the
        // screen needs, so all of it stays on the screen.
        const QRect frame = window->frameGeometry();
        const QRect outer(QPoint(frame.right() + 8, frame.top()), m_preview->size() + ClassicFrame);
        const QScreen* screen = window->screen();
        m_preview->move(screen ? fitIntoArea(outer, screen->availableGeometry()) : outer.topLeft());
        connect(m_preview, &TPreviewForm::findingActivated, this,
                [this](const QuestFinding& finding) { showQuestFinding(m_controls, finding); });
        connect(&m_watch, &QuestWatch::checked, this, [this](const std::shared_ptr<const QuestSnapshot>& snapshot) {
            if (m_preview->isVisible())
                m_preview->showSnapshot(snapshot);
        });
    }
    // The quest folder and the game database are read when the preview opens, not as one types.
    m_controls.owner->refreshCheckContext();
    m_watch.refreshPending();
    m_preview->showSnapshot(m_watch.current());
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

void QuestPreviewLink::checkContextChanged()
{
    if (m_preview)
        m_preview->keepCheckContext(m_controls.owner->checkContext());
}
