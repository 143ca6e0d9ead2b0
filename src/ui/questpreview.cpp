#include "ui/questpreview.h"

#include "base/errors.h"
#include "base/textfile.h"
#include "quest/numbers.h"
#include "quest/script/scriptwriter.h"
#include "ui/windowplace.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
const QString kNotConnected =
    QStringLiteral("The ids were not checked against the game database: Orvane is not connected to it.");
} // namespace

TPreviewForm::TPreviewForm(QWidget* parent)
    : QWidget(parent, Qt::Window), m_separator(localeDecimalSeparator()), m_list(new QListWidget(this)),
      m_idsNote(new QLabel(this)), m_script(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Script preview"));
    m_list->setObjectName(QStringLiteral("FindingsList"));
    // A finding names its field and value in full: long ones wrap instead of hiding their end.
    m_list->setWordWrap(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_idsNote->setObjectName(QStringLiteral("IdsNote"));
    m_idsNote->setWordWrap(true);
    m_script->setObjectName(QStringLiteral("ScriptText"));
    m_script->setReadOnly(true);
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_idsNote);
    layout->addWidget(m_script, 4);
    sizeWithinScreen(this, 720, 640);
    // Escape closes it, as it closes the program's other windows.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(250);
    connect(&m_debounce, &QTimer::timeout, this, &TPreviewForm::refreshNow);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item);
        if (row >= 0 && row < m_findings.size())
            emit findingActivated(m_findings[row]);
    });
}

void TPreviewForm::setDecimalSeparator(QChar separator)
{
    m_separator = separator;
    m_debounce.start();
}

void TPreviewForm::setCheckContext(const QuestCheckContext& context)
{
    m_context = context;
    m_debounce.start();
}

void TPreviewForm::setQuest(const TQuestDefinition& quest)
{
    m_quest = quest;
    m_debounce.start();
}

void TPreviewForm::refreshNow()
{
    m_debounce.stop();
    render(std::make_shared<const QuestSnapshot>(m_quest, m_separator, m_context.value_or(QuestCheckContext())));
}

void TPreviewForm::showSnapshot(std::shared_ptr<const QuestSnapshot> snapshot)
{
    m_debounce.stop();
    if (snapshot == m_shown)
        return;
    m_quest = snapshot->quest();
    m_separator = snapshot->decimalSeparator();
    m_context = snapshot->context();
    render(std::move(snapshot));
}

void TPreviewForm::render(std::shared_ptr<const QuestSnapshot> snapshot)
{
    m_shown = std::move(snapshot);
    const TQuestDefinition& quest = m_shown->quest();
    const QuestCheckContext& context = m_shown->context();
    m_findings = m_shown->findings();
    // Ids the quest names since the game database was last read are read after a pause.
    bool allAsked = bool(context.gameIds);
    if (allAsked) {
        const QuestNames names(quest);
        for (const QuestNames::Entry& e : names.entries()) {
            bool whole = false;
            (void)e.id.toLongLong(&whole);
            if (whole && !context.gameIds->asked(e.role, e.id.toString()))
                allAsked = false;
        }
    }
    // Without ids, one line; with them, a line for each role they could not check, and one for
    // ids still being read.
    QStringList lines = gameIdsNotChecked(quest, context);
    if (!context.gameIds)
        lines = QStringList{kNotConnected};
    else if (!allAsked)
        lines.append(QStringLiteral("Some ids were not checked against the game database yet: they are being read."));
    m_idsNote->setText(lines.join(QLatin1Char('\n')));
    m_idsNote->setVisible(!lines.isEmpty());
    m_list->clear();
    for (const QuestFinding& finding : m_findings)
        m_list->addItem(questFindingLine(finding));
    if (m_findings.isEmpty())
        m_list->addItem(QStringLiteral("No problems found"));

    // A drop rate that does not convert stops the writer; show what it wrote up to there.
    // The check has named the rate already.
    TextFile memory;
    try {
        WriteQuestScript(m_shown->plan(), QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), memory);
    } catch (const EConvertError&) {
    }
    const int scrolled = m_script->verticalScrollBar() ? m_script->verticalScrollBar()->value() : 0;
    m_script->setPlainText(QString::fromUtf8(memory.memory()).remove(QLatin1Char('\r')));
    m_script->verticalScrollBar()->setValue(scrolled);
}
