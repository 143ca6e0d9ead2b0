#include "cli/compilecommand.h"

#include "base/errors.h"
#include "base/messages.h"
#include "quest/package/compile.h"
#include "quest/package/questpackage.h"
#include "quest/script/scriptplan.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QScopeGuard>
#include <algorithm>

namespace {

// Prints the boxes a compile would show, each exactly as its box would read: the completion
// message on out, everything else on err.
class ConsoleSink : public Messages::Sink {
public:
    void show(Messages::Kind, const QString& text, const QString&) override { m_texts.append(text); }
    void print(bool completed, QTextStream& out, QTextStream& err) const
    {
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            const bool done = completed && i == m_texts.size() - 1;
            printLine(done ? out : err, m_texts[i]);
        }
    }

private:
    QStringList m_texts;
};

} // namespace

CompileCommand::CompileCommand(QIODevice& out, QIODevice& err)
    : DraftCommand(out, err, QStringLiteral("Compiles a quest draft into a quest package.")),
      m_strictOption(QStringLiteral("strict"),
                     QStringLiteral("Refuse to compile a quest that the server would not load.")),
      m_replaceOption(QStringLiteral("replace"),
                      QStringLiteral("Replace the package of another quest in the quest's folder.")),
      m_waitOption(QStringLiteral("wait"),
                   QStringLiteral("Wait up to SECONDS for another compile of the quest's folder (default: %1).")
                       .arg(FolderLockWait().seconds),
                   QStringLiteral("SECONDS")),
      m_wait(FolderLockWait().seconds)
{
}

void CompileCommand::addOwnOptions(QCommandLineParser& parser)
{
    parser.addOption(m_strictOption);
    parser.addOption(m_replaceOption);
    parser.addOption(m_waitOption);
}

bool CompileCommand::readOwnOptions(const QCommandLineParser& parser)
{
    m_strict = parser.isSet(m_strictOption);
    m_replace = parser.isSet(m_replaceOption);
    if (parser.isSet(m_waitOption)) {
        bool ok = false;
        m_wait = parser.value(m_waitOption).toInt(&ok);
        if (!ok || m_wait < 0 || m_wait > 24 * 3600) {
            printLine(err(), QStringLiteral("--wait takes a number of seconds from 0 to 86400"));
            return false;
        }
    }
    return true;
}

int CompileCommand::run(const QStringList& arguments)
{
    TQuestDefinition quest;
    if (!readCommandLine(arguments, QStringLiteral("compile"), quest))
        return NotOpened;

    // The quest folder: --path, else the path setting.
    QString path = m_path;
    if (!m_hasPath) {
        TSettings settings;
        const QString why = readSettings(settings);
        if (!why.isEmpty()) {
            printLine(err(), why);
            return NotOpened;
        }
        path = settings.path;
    }

    ConsoleSink sink;
    Messages::Sink* previous = Messages::setSink(&sink);
    // Put back however the command ends, running out of memory included.
    const auto restoreSink = qScopeGuard([previous] { Messages::setSink(previous); });

    // As the window does: the check first, so --strict refuses before anything is written. Its
    // findings are told after the compile's own messages, so they never hide its outcome.
    QuestCheckContext context;
    context.questPath = path;
    context.folderQuests = folderQuests(path);
    const ScriptPlan plan(quest, m_separator);
    const QList<QuestFinding> findings = questCheck(plan, context);
    if (m_strict && hasWillNotLoad(findings)) {
        sink.print(false, out(), err());
        printFindings(findings, err());
        return Failed;
    }

    bool written = false;
    // What a box cannot say: where the package went, or where it could not be made.
    QString packageFolder;
    QString triedFolder;
    std::optional<QuestPlace> refusedAt;
    FolderLockWait wait;
    wait.seconds = m_wait;
    // Said at once, not with the boxes after the compile: the wait may be long.
    wait.waiting = [this](const QString& folder) {
        // The folder's name ends at a NUL character as printf ended it, the rest of the line stays.
        const QString name = folder.left(folder.indexOf(QChar(u'\0')));
        printLine(err(), QStringLiteral("Waiting for another compile of ") + name + QStringLiteral("\u2026"));
    };
    Messages::guarded([&] {
        try {
            written = CompileQuest(plan, path, m_replace, &refusedAt, wait);
        } catch (const EInOutError& e) {
            if (e.code() == 3) // "Invalid filename": the quest folder is missing or no folder
                triedFolder = QDir(questFolder(path, quest.Name)).absolutePath();
            throw;
        }
        if (written)
            packageFolder = QDir(questFolder(path, quest.Name)).absolutePath();
    });
    sink.print(written, out(), err());
    if (written)
        printLine(out(), packageFolder);
    if (!triedFolder.isEmpty())
        printLine(err(), QStringLiteral("Quest package folder tried: ") + triedFolder);
    // The compile said already why it refused the quest: its finding is not told again.
    QList<QuestFinding> left = findings;
    const auto said = std::find_if(left.begin(), left.end(), [&](const QuestFinding& f) {
        return refusedAt && f.refused && f.area == refusedAt->area && f.row == refusedAt->row &&
               f.column == refusedAt->column;
    });
    if (!written && said != left.end())
        left.erase(said);
    printFindings(left, err());
    return written ? Ok : Failed;
}
