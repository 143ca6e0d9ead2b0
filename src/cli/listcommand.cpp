/*
 * Prints one line for each entry listQuestFolder returns for a quest folder. The folder is the
 * PATH argument or, without one, the settings' path, so the settings are read only in the second
 * case. Each failure ends the run before anything is written to out.
 */
#include "cli/listcommand.h"

#include "base/errors.h"
#include "quest/package/questfolder.h"
#include "settings/settings.h"

#include <QCommandLineParser>

ListCommand::ListCommand(QIODevice& out, QIODevice& err)
    : Command(out, err, QStringLiteral("The settings file (only read)."))
{
}

int ListCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the quest packages in the quest folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("list"), QString());
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("The quest folder (default: the path setting)."),
                                 QStringLiteral("[PATH]"));
    addConfigOption(parser);
    parser.process(arguments);
    const QStringList positional = parser.positionalArguments();
    // The word "list" is itself positional, so two means a PATH was given and one means it was
    // not.
    if (positional.size() > 2) {
        printHelp(parser);
        return NotOpened;
    }
    useConfig(parser);
    QString path;
    if (positional.size() == 2) {
        path = positional[1];
    } else {
        TSettings settings;
        const QString why = readSettings(settings, QStringLiteral("no settings file"));
        path = settings.path;
        if (path.isEmpty()) {
            // The reason is added only when there is one: without a settings file the line ends in
            // "(no settings file)".
            printLine(err(), QStringLiteral("No quest folder: give one, or set path in the settings") +
                                 (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
            return NotOpened;
        }
    }
    QList<QuestFolderEntry> entries;
    try {
        entries = listQuestFolder(path, questFolderCacheFile(path));
    } catch (const EInOutError& e) {
        printLine(err(), path + QStringLiteral(": ") + e.text());
        return NotOpened;
    }
    // Gathered first and written in one go; a folder without entries writes nothing and still
    // returns Ok.
    QByteArray lines;
    for (const QuestFolderEntry& e : std::as_const(entries))
        lines += questFolderLine(e).toLocal8Bit() + '\n';
    writeOut(lines);
    return Ok;
}
