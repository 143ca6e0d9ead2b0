/*
 * Takes a quest from the window's controls to a written package. run() reads the controls once,
 * plans the script, asks about what the check finds and hands the plan to CompileQuest with two
 * callbacks for the wait on a locked folder. A refused drop rate is reworded before the box shows
 * it, and a compile that succeeds ends in a status bar line with a link to the folder. An answer
 * of No or a failed compile leaves that line as it was.
 */
#include "ui/windowcompile.h"

#include "base/errors.h"
#include "base/messages.h"
#include "quest/check/questcheck.h"
#include "quest/numbers.h"
#include "quest/package/compile.h"
#include "quest/package/questfolder.h"
#include "quest/package/questpackage.h"
#include "quest/script/scriptplan.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QStatusBar>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

WindowCompile::WindowCompile(const QuestControls& controls, TSettings& settings, QStatusBar* bar, QObject* parent)
    : QObject(parent), m_controls(controls), m_settings(settings), m_status(new QLabel(bar))
{
    m_status->setObjectName(QStringLiteral("compileStatus"));
    m_status->setTextFormat(Qt::RichText);
    // The link by mouse; Tab stays among the controls.
    m_status->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_status->setFocusPolicy(Qt::NoFocus);
    connect(m_status, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    bar->addWidget(m_status, 1);
}

void WindowCompile::run()
{
    // One reading serves the check, the compile, the refusal text and the folder shown, so they
    // agree even though events run during the wait.
    const TQuestDefinition quest = readQuest(m_controls);
    const ScriptPlan plan(quest, m_controls.owner->decimalSeparator());
    const QString question = compileQuestion(questCheck(plan, m_controls.owner->refreshCheckContext()));
    if (!question.isEmpty() && !Messages::ask(question, QStringLiteral("Quest compilation")))
        return;
    // While another compile holds the quest's folder, a dialog says so and can cancel the wait;
    // the window keeps painting meanwhile.
    std::unique_ptr<QProgressDialog> waiting;
    FolderLockWait wait;
    wait.waiting = [this, &waiting](const QString& folder) {
        waiting =
            std::make_unique<QProgressDialog>(QStringLiteral("Waiting for another compile of %1\u2026").arg(folder),
                                              QStringLiteral("Cancel"), 0, 0, m_controls.window);
        waiting->setObjectName(QStringLiteral("lockWaitDialog"));
        waiting->setWindowTitle(QStringLiteral("Quest compilation"));
        waiting->setWindowModality(Qt::WindowModal);
        // Without this a QProgressDialog holds itself back for some seconds by default.
        waiting->setMinimumDuration(0);
        waiting->show();
    };
    wait.cancelled = [&waiting] {
        // The compile keeps this thread, so a click on Cancel reaches the dialog only through
        // these events. Until the dialog exists the answer is false.
        QCoreApplication::processEvents();
        return waiting && waiting->wasCanceled();
    };
    std::optional<QuestPlace> refusedAt;
    bool compiled = false;
    Messages::guarded([&] {
        try {
            compiled = CompileQuest(plan, m_settings.path, false, &refusedAt, wait);
        } catch (const EConvertError& e) {
            // The box names the row and column its mark is on.
            if (!refusedAt || refusedAt->area != QuestArea::Drops)
                throw;
            // Thrown inside guarded() like the error it replaces, so both end in the same box.
            // Rows count from 1 and the list from 0, hence the row - 1.
            throw EConvertError(
                dropRateRefusal(refusedAt->row, quest.Drops.value(refusedAt->row - 1).DropRate, e.text()));
        }
    });
    if (compiled)
        showPackageFolder(questFolder(m_settings.path, quest.Name));
}

QString WindowCompile::dropRateRefusal(int row, const QString& rate, const QString& error) const
{
    const QChar separator = m_controls.owner->decimalSeparator();
    QString text = QStringLiteral("Drop row %1: drop rate %2").arg(row).arg(error);
    const QChar other = separator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    try {
        // Tried only to see whether it throws: with '.' as the separator, "12,5" passes here and
        // the text ends with "write it as 12.5".
        dropNumber(rate, other);
        QString meant = rate.trimmed();
        meant.replace(other, separator);
        text += QStringLiteral(". It is a number written with '%1' as the decimal separator; drop rates are read "
                               "with '%2' here, so write it as %3")
                    .arg(other)
                    .arg(separator)
                    .arg(meant);
    } catch (const EConvertError&) {
        // Not a number with either separator: the error says all there is.
    }
    return text;
}

void WindowCompile::showPackageFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString shown = QDir::toNativeSeparators(clean);
    // The label is rich text, so a folder name with '&' or '<' has to be escaped, in the link as
    // well.
    m_status->setText(QStringLiteral("Quest package written to %1 \u2014 <a href=\"%2\">Open folder</a>")
                          .arg(shown.toHtmlEscaped(), QUrl::fromLocalFile(clean).toString().toHtmlEscaped()));
}
