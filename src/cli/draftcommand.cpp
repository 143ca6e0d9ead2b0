/*
 * Takes a draft subcommand from its arguments to a loaded quest, and supplies the folder listing
 * and the printing of findings. readCommandLine leaves the separator, path and draft name in
 * members that the subcommand's run uses afterwards, so it has to succeed first.
 */
#include "cli/draftcommand.h"

#include "base/errors.h"
#include "quest/draft.h"
#include "quest/package/questfolder.h"

#include <QCommandLineParser>
#include <QFileInfo>

DraftCommand::DraftCommand(QIODevice& out, QIODevice& err, const QString& description)
    : Command(out, err, QStringLiteral("The settings file.")), m_description(description)
{
}

bool DraftCommand::readCommandLine(const QStringList& arguments, const QString& command, TQuestDefinition& quest)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(m_description);
    parser.addHelpOption();
    parser.addPositionalArgument(command, QString());
    parser.addPositionalArgument(QStringLiteral("DRAFT.json"), QStringLiteral("The quest draft."));
    const QCommandLineOption pathOption(
        QStringLiteral("path"), QStringLiteral("The quest folder (default: the path setting)."), QStringLiteral("DIR"));
    addSeparatorOption(parser);
    parser.addOption(pathOption);
    addConfigOption(parser);
    addOwnOptions(parser);
    parser.process(arguments);

    const QStringList positional = parser.positionalArguments();
    // The subcommand's name counts as a positional argument: "check a.json" gives two, with the
    // draft at index 1.
    if (positional.size() != 2) {
        printHelp(parser);
        return false;
    }
    m_draft = positional[1];
    if (!decimalSeparator(parser, &m_separator))
        return false;
    useConfig(parser);
    m_hasPath = parser.isSet(pathOption);
    m_path = parser.value(pathOption);
    // Own options come first: if one is refused, the draft is not read. The separator must already
    // be set, since loadDraft passes it on.
    return readOwnOptions(parser) && loadDraft(quest);
}

bool DraftCommand::loadDraft(TQuestDefinition& quest)
{
    try {
        quest = loadDraftFile(m_draft, m_separator);
        return true;
    } catch (const DraftError& e) {
        // The window's box says "File access denied" for a folder; here it can say what it is.
        printLine(err(), QFileInfo(m_draft).isDir() ? m_draft + QStringLiteral(" is a folder") : e.text());
        return false;
    }
}

QList<FolderQuest> DraftCommand::folderQuests(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    try {
        return questFolderIds(path);
    } catch (const OrvaneError&) {
        // An unreadable folder gives the same empty list as an empty one, so the caller goes on
        // without a message.
        return {};
    }
}

void DraftCommand::printFindings(const QList<QuestFinding>& findings, QTextStream& to)
{
    for (const QuestFinding& finding : findings)
        printLine(to, questFindingLine(finding));
}
