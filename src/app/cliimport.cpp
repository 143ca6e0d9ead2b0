/*
 * Runs the import and list subcommands from their arguments to an exit code, with results on
 * standard output (or in the file -o names) and messages on standard error. An import reads the
 * package into a ReadQuest, has its entries named with the game database or, failing that, without
 * it, and serializes the quest as a draft. A listing prints one line per package. Both take
 * --config and go through readSettings, the import for the database login, the list for its
 * default folder.
 */
#include "cliimport.h"

#include "atomicfile.h"
#include "cli.h"
#include "compile.h"
#include "draft.h"
#include "errors.h"
#include "mysqlclient.h"
#include "packageimport.h"
#include "questfolder.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

// NotOpened covers wrong usage as well as a package or folder that cannot be read; Failed is left
// for a draft that was made but could not be written.
enum ExitCode { Ok = 0, Failed = 1, NotOpened = 2 };

void printLine(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

// Shared by both commands, so that readSettings can ask either parser for it.
const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("The settings file (only read)."),
                                      QStringLiteral("FILE"));

// The settings, only read: the command line never creates a settings file. Empty when there is none.
TSettings readSettings(const QCommandLineParser& parser, QString* why)
{
    // The path has to be set first, since the existence test below goes by it.
    if (parser.isSet(configOption))
        SetSettingsFilePath(parser.value(configOption));
    TSettings settings;
    *why =
        QFileInfo::exists(SettingsFilePath()) ? readCommandLineSettings(settings) : QStringLiteral("no settings file");
    return settings;
}

// The entries named as the game database of the settings names them, when it can be reached.
PackageNaming nameEntries(ReadQuest& read, const QCommandLineParser& parser)
{
    QString why;
    const TSettings settings = readSettings(parser, &why);
    // A database that cannot be used does not stop the import: each early return hands its reason
    // to withoutGameDatabase, and the draft is still made.
    if (!why.isEmpty())
        return withoutGameDatabase(read, why);
    if (settings.hostname.isEmpty())
        return withoutGameDatabase(read, QStringLiteral("no game database in the settings"));
    TmySQLClient connection;
    connection.Hostname = settings.hostname;
    connection.Username = settings.admin;
    connection.Password = settings.pass;
    connection.Database = settings.dbname;
    QString failure;
    // Set before Connect, so that the reason for a refused connection is at hand when Connected()
    // is false.
    connection.OnConnectError = [&failure](QObject*, const QString& msg) {
        failure = QStringLiteral("Connection Failure : ") + msg;
    };
    connection.Connect();
    if (!connection.Connected())
        return withoutGameDatabase(read, failure);
    return nameFromGameDatabase(read, connection);
}

// The one place the import turns the quest into a draft's bytes: its rates were written with
// this separator, and the draft says so.
QByteArray importedDraft(const ReadQuest& read, QChar decimalSeparator)
{
    return serializeDraft(read.quest, decimalSeparator);
}

} // namespace

// Usage and separator are checked before the package is opened, and the draft is complete in
// memory before output starts, so a package that cannot be read leaves an existing output file
// untouched.
int importCommand(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads a quest package back into the draft that compiles to it."));
    parser.addHelpOption();
    // Declared for the help text only: the word itself stays among the positional arguments, so
    // the folder is positional[1] and a right call has exactly two.
    parser.addPositionalArgument(QStringLiteral("import"), QString());
    parser.addPositionalArgument(QStringLiteral("QUEST_FOLDER"), QStringLiteral("The quest package's folder."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the draft to FILE (default: standard output)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption separator(QStringLiteral("decimal-separator"),
                                       QStringLiteral("Decimal separator of drop rates (default: the locale's)."),
                                       QStringLiteral("C"));
    parser.addOption(outputOption);
    parser.addOption(separator);
    parser.addOption(configOption);
    // Ends the program itself on --help or an unknown option.
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    bool ok = false;
    const QChar decimalSeparator = decimalSeparatorOption(parser, separator, &ok);
    if (positional.size() != 2) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return NotOpened;
    }
    if (!ok)
        return NotOpened;

    ReadQuest read;
    try {
        read = openQuestPackage(positional[1], decimalSeparator);
    } catch (const PackageError& e) {
        printLine(stderr, e.text());
        return NotOpened;
    }
    const PackageNaming naming = nameEntries(read, parser);

    const QByteArray draft = importedDraft(read, decimalSeparator);
    if (parser.isSet(outputOption)) {
        const QString path = parser.value(outputOption);
        try {
            // ThroughLinks because the user named this path: -o /dev/stdout must reach the
            // terminal or pipe behind the link, not replace the link.
            writeFileAtomically(path, draft, 0666, SpecialFiles::ThroughLinks);
        } catch (const EInOutError& e) {
            printLine(stderr, path + QStringLiteral(": ") + e.text());
            return Failed;
        }
    } else {
        // Written by length with no newline added, so standard output gets the same bytes a file
        // would.
        std::fwrite(draft.constData(), 1, size_t(draft.size()), stdout);
    }
    // Notes go to standard error so that a draft piped onward holds nothing else; after a failed
    // write they are not reached.
    for (const QString& note : std::as_const(read.notes))
        printLine(stderr, note);
    printLine(stderr, namingText(naming));
    return Ok;
}

int listCommand(QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the quest packages in the quest folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("list"), QString());
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("The quest folder (default: the path setting)."),
                                 QStringLiteral("[PATH]"));
    parser.addOption(configOption);
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    // One or two are right: the word list itself, and PATH when given.
    if (positional.size() > 2) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return NotOpened;
    }
    QString path;
    if (positional.size() == 2) {
        path = positional[1];
    } else {
        QString why;
        // Settings are read only without a PATH, so --config is not looked at when one is given.
        path = readSettings(parser, &why).path;
        // With no settings file the message ends in "(no settings file)"; when the settings were
        // read but hold no path, nothing is added.
        if (path.isEmpty()) {
            printLine(stderr, QStringLiteral("No quest folder: give one, or set path in the settings") +
                                  (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
            return NotOpened;
        }
    }
    QList<QuestFolderEntry> entries;
    try {
        entries = listQuestFolder(path, questFolderCacheFile(path));
    } catch (const EInOutError& e) {
        printLine(stderr, path + QStringLiteral(": ") + e.text());
        return NotOpened;
    }
    // An empty list prints nothing and still returns Ok.
    QByteArray out;
    for (const QuestFolderEntry& e : std::as_const(entries))
        out += questFolderLine(e).toLocal8Bit() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return Ok;
}
