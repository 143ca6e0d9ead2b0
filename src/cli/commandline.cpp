#include "cli/commandline.h"

#include "cli/checkcommand.h"
#include "cli/compilecommand.h"
#include "cli/importcommand.h"
#include "cli/listcommand.h"
#include "cli/stdiodevice.h"
#include "quest/script/scriptwriter.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <memory>
#include <new>

namespace {

// The window's command line: --config FILE, an optional DRAFT.json, --help and --version.
void addWindowOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Composes a quest for the Keldor game server.\n"
                       "\n"
                       "Commands (each has its own --help):\n"
                       "  orvane compile DRAFT.json   compile a quest draft into a quest package\n"
                       "  orvane check DRAFT.json     tell what in a quest draft the server would not load\n"
                       "  orvane import QUEST_FOLDER  read a quest package back into its draft\n"
                       "  orvane list [PATH]          list the quest packages in the quest folder"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(
        QStringLiteral("config"), QStringLiteral("Read and write the settings in FILE."), QStringLiteral("FILE")));
    parser.addPositionalArgument(QStringLiteral("DRAFT.json"), QStringLiteral("A quest draft to open."),
                                 QStringLiteral("[DRAFT.json]"));
}

// --help and --version are answered before a window system is needed; any other option
// (Qt's own -platform, for instance) is left for the window's QApplication.
bool asksForHelpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "-?" || argument == "--help" || argument == "--help-all" ||
            argument == "-v" || argument == "--version")
            return true;
    }
    return false;
}

void answerHelpOrVersion(QCoreApplication& app)
{
    QCommandLineParser parser;
    addWindowOptions(parser);
    parser.parse(app.arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    parser.showHelp();
}

bool isSubcommand(const QString& name)
{
    return name == QLatin1String("compile") || name == QLatin1String("check") || name == QLatin1String("import") ||
           name == QLatin1String("list");
}

// A line on err: standard error, as the subcommands write it.
void printError(QIODevice& err, const QString& text)
{
    QTextStream to(&err);
    to.setEncoding(QStringConverter::System);
    printLine(to, text);
}

} // namespace

std::unique_ptr<Command> subcommand(const QString& name, QIODevice& out, QIODevice& err)
{
    if (name == QLatin1String("compile"))
        return std::make_unique<CompileCommand>(out, err);
    if (name == QLatin1String("check"))
        return std::make_unique<CheckCommand>(out, err);
    if (name == QLatin1String("import"))
        return std::make_unique<ImportCommand>(out, err);
    if (name == QLatin1String("list"))
        return std::make_unique<ListCommand>(out, err);
    return nullptr;
}

QStringList readWindowOptions(const QCoreApplication& app)
{
    QCommandLineParser parser;
    addWindowOptions(parser);
    parser.process(app);
    if (parser.isSet(QStringLiteral("config")))
        setSettingsFilePath(parser.value(QStringLiteral("config")));
    return parser.positionalArguments();
}

int runCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    const QString name = QString::fromLocal8Bit(argv[1]);
    const bool known = isSubcommand(name);
    StdioDevice out(stdout);
    StdioDevice err(stderr);
    if (!known && !asksForHelpOrVersion(argc, argv)) {
        // A mistyped command is told as one, not opened as a draft that is not there.
        const bool word = !name.isEmpty() && !name.startsWith(QLatin1Char('-')) && !name.contains(QLatin1Char('.')) &&
                          !name.contains(QLatin1Char('/'));
        if (word && !QFileInfo::exists(name)) {
            printError(err, QStringLiteral("orvane: unknown command '%1' (compile, check, import, list)").arg(name));
            return Command::NotOpened;
        }
        return -1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(GeneratorVersion));
    if (!known)
        answerHelpOrVersion(app);
    std::unique_ptr<Command> command;
    try {
        command = subcommand(name, out, err);
        return command->run(QCoreApplication::arguments());
    } catch (const std::bad_alloc&) {
        // A draft or a package that needs more memory than there is counts as one that cannot
        // be read; what a compile had begun to write was undone as the error passed.
        const QString what =
            !command || command->draft().isEmpty() ? QStringLiteral("orvane ") + name : command->draft();
        printError(err, what + QStringLiteral(": too large for the memory available"));
        return Command::NotOpened;
    }
}
