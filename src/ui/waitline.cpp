#include "ui/waitline.h"

#include "db/mysqlclient.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

WaitLine::WaitLine(QWidget* area, TmySQLClient& client, Lookups& lookups, const QList<QPushButton*>& buttons,
                   QObject* parent)
    : QObject(parent), m_client(client), m_lookups(lookups), m_buttons(buttons)
{
    for (const QPushButton* button : buttons)
        m_buttonTexts << button->text();
    // The wait line stands in the free room right of the XP and SP amounts.
    m_line = new QFrame(area);
    m_line->setObjectName(QStringLiteral("waitLine"));
    m_line->setFrameShape(QFrame::StyledPanel);
    m_line->setGeometry(336, 552, 289, 28);
    auto* waitLayout = new QHBoxLayout(m_line);
    waitLayout->setContentsMargins(6, 2, 2, 2);
    m_label = new QLabel(m_line);
    m_label->setObjectName(QStringLiteral("waitText"));
    waitLayout->addWidget(m_label, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_line);
    cancel->setObjectName(QStringLiteral("waitCancel"));
    cancel->setFixedWidth(qMax(56, cancel->sizeHint().width() - 16));
    connect(cancel, &QPushButton::clicked, this, [this] { m_lookups.cancel(); });
    waitLayout->addWidget(cancel);
    m_line->hide();
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(300); // a quick answer shows no line, only the cursor
    connect(m_delay, &QTimer::timeout, this, &WaitLine::show);

    connect(&client, &TmySQLClient::busyChanged, this, &WaitLine::connectionBusy);
    connect(&client, &TmySQLClient::rowsReceived, this, [this](qint64 rows) {
        m_rowsReceived = rows;
        if (m_line->isVisible())
            show();
    });
}

QString WaitLine::text() const
{
    if (!m_waitingFor.isEmpty())
        return m_waitingFor;
    if (const std::optional<Lookup> running = m_lookups.running()) {
        static const char* const what[LookupCount] = {"monsters",     "quest items",  "reward items",
                                                      "reward items", "reward items", "starter NPCs",
                                                      "NPCs",         "items",        "items"};
        return QStringLiteral("Reading %1 from the game database\u2026").arg(QLatin1String(what[int(*running)]));
    }
    return QStringLiteral("Waiting for the game database\u2026");
}

void WaitLine::connectionBusy(bool busy)
{
    if (busy && m_quiet)
        return;
    if (busy) {
        m_rowsReceived = 0; // a statement of its own: its rows are counted anew
        if (!m_cursorBusy) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            m_cursorBusy = true;
        }
        if (const std::optional<Lookup> running = m_lookups.running(); running && !m_busyButton) {
            m_busyButton = m_buttons[int(*running)];
            m_busyButton->setText(QStringLiteral("\u2026"));
        }
        if (m_line->isVisible())
            show(); // the next link, or the lookup after the connect: its own text
        else if (!m_delay->isActive())
            m_delay->start();
        return;
    }
    // The links of a chain follow one another at once: the wait ends when none follows.
    QTimer::singleShot(0, this, [this] {
        if (m_client.Busy())
            return;
        m_delay->stop();
        m_line->hide();
        if (m_busyButton) {
            m_busyButton->setText(m_buttonTexts[m_buttons.indexOf(m_busyButton)]);
            m_busyButton = nullptr;
        }
        if (std::exchange(m_cursorBusy, false))
            QApplication::restoreOverrideCursor();
    });
}

void WaitLine::show()
{
    if (!m_client.Busy())
        return;
    // The line has the room right of the amounts: a long text ends in "…", whole in its tooltip.
    QString text = this->text();
    // The count at the end stays in view: a text too long loses its middle then.
    Qt::TextElideMode elide = Qt::ElideRight;
    if (m_rowsReceived > 0) {
        text += QStringLiteral(" %1 rows").arg(QLocale().toString(m_rowsReceived));
        elide = Qt::ElideMiddle;
    }
    m_line->show();
    m_line->raise();
    m_line->layout()->activate();
    m_label->setToolTip(text);
    m_label->setText(m_label->fontMetrics().elidedText(text, elide, m_label->width()));
}
