#include "cli.h"

#include "cliimport.h"
#include "compile.h"
#include "draft.h"
#include "errors.h"
#include "gameids.h"
#include "messages.h"
#include "mysqlclient.h"
#include "numbers.h"
#include "questcheck.h"
#include "questfolder.h"
#include "questpackage.h"
#include "scriptplan.h"
#include "scriptwriter.h"
#include "settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// Prints the boxes a compile would show, each exactly as its box would read: the completion
// message on stdout, everything else on stderr.
class ConsoleSink : public Messages::Sink {
public:
    void show(Messages::Kind, const QString& text, const QString&) override { m_texts.append(text); }
    void print(bool completed) const
    {
        for (qsizetype i = 0; i < m_texts.size(); ++i) {
            const bool done = completed && i == m_texts.size() - 1;
            std::fprintf(done ? stdout : stderr, "%s\n", m_texts[i].toLocal8Bit().constData());
        }
    }

private:
    QStringList m_texts;
};

enum ExitCode { Ok = 0, Failed = 1, BadDraft = 2 };

struct Options {
    QString draft;
    QString path;
    bool hasPath = false;
    QChar separator;
    bool strict = false;
    bool replace = false;
    int wait = FolderLockWait().seconds;
};

// Parses "SUBCOMMAND DRAFT.json [options]"; returns false after printing why not.
bool parseOptions(QCoreApplication& app, const QString& command, bool compiling, Options& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(compiling ? QStringLiteral("Compiles a quest draft into a quest package.")
                                               : QStringLiteral("Checks a quest draft."));
    parser.addHelpOption();
    parser.addPositionalArgument(command, QString());
    parser.addPositionalArgument(QStringLiteral("DRAFT.json"), QStringLiteral("The quest draft."));
    const QCommandLineOption pathOption(
        QStringLiteral("path"), QStringLiteral("The quest folder (default: the path setting)."), QStringLiteral("DIR"));
    const QCommandLineOption separatorOption(QStringLiteral("decimal-separator"),
                                             QStringLiteral("Decimal separator of drop rates (default: the locale's)."),
                                             QStringLiteral("C"));
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("The settings file."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("Refuse to compile a quest that the server would not load."));
    const QCommandLineOption replaceOption(
        QStringLiteral("replace"), QStringLiteral("Replace the package of another quest in the quest's folder."));
    const QCommandLineOption waitOption(
        QStringLiteral("wait"),
        QStringLiteral("Wait up to SECONDS for another compile of the quest's folder (default: %1).")
            .arg(FolderLockWait().seconds),
        QStringLiteral("SECONDS"));
    parser.addOption(separatorOption);
    parser.addOption(pathOption);
    parser.addOption(configOption);
    if (compiling) {
        parser.addOption(strictOption);
        parser.addOption(replaceOption);
        parser.addOption(waitOption);
    }
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return false;
    }
    options.draft = positional[1];
    bool separatorOk = false;
    options.separator = decimalSeparatorOption(parser, separatorOption, &separatorOk);
    if (!separatorOk)
        return false;
    if (parser.isSet(configOption))
        SetSettingsFilePath(parser.value(configOption));
    options.hasPath = parser.isSet(pathOption);
    options.path = parser.value(pathOption);
    if (compiling) {
        options.strict = parser.isSet(strictOption);
        options.replace = parser.isSet(replaceOption);
        if (parser.isSet(waitOption)) {
            bool ok = false;
            options.wait = parser.value(waitOption).toInt(&ok);
            if (!ok || options.wait < 0 || options.wait > 24 * 3600) {
                std::fprintf(stderr, "--wait takes a number of seconds from 0 to 86400\n");
                return false;
            }
        }
    }
    return true;
}

// The settings for compile and check: a settings file that is there and cannot be read stops
// the command, false after saying why on stderr.
bool readSettings(TSettings& settings)
{
    const QString why = readCommandLineSettings(settings);
    if (!why.isEmpty())
        std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    return why.isEmpty();
}

// The packages of the quest folder, for the check to meet the quest's ID; none when it cannot be
// read.
QList<FolderQuest> folderQuests(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return {};
    try {
        return questFolderIds(path);
    } catch (const OrvaneError&) {
        return {};
    }
}

// The game database the settings name, read for the check's ids; null, after saying why on
// stderr, when the settings name one that cannot be reached, and silently when they name none.
std::unique_ptr<GameNamesIds> gameDatabaseIds(const TSettings& settings, const TQuestDefinition& quest)
{
    if (settings.hostname.isEmpty())
        return nullptr;
    TmySQLClient connection;
    connection.Hostname = settings.hostname;
    connection.Username = settings.admin;
    connection.Password = settings.pass;
    connection.Database = settings.dbname;
    QString failure;
    connection.OnConnectError = [&failure](QObject*, const QString& msg) { failure = msg; };
    connection.Connect();
    if (!connection.Connected()) {
        std::fprintf(stderr, "The ids were not checked against the game database: Connection Failure : %s\n",
                     failure.toLocal8Bit().constData());
        return nullptr;
    }
    // Only the rows of the ids the quest names, not whole tables.
    return std::make_unique<GameNamesIds>(std::make_shared<const GameNames>(connection, questGameIds(quest)));
}

bool loadDraft(const Options& options, TQuestDefinition& quest)
{
    try {
        quest = loadDraftFile(options.draft, options.separator);
        return true;
    } catch (const DraftError& e) {
        // The window's box says "File access denied" for a folder; here it can say what it is.
        const QString text =
            QFileInfo(options.draft).isDir() ? options.draft + QStringLiteral(" is a folder") : e.text();
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return false;
    }
}

void printFindings(const QList<QuestFinding>& findings, FILE* to)
{
    for (const QuestFinding& finding : findings)
        std::fprintf(to, "%s\n", questFindingLine(finding).toLocal8Bit().constData());
}

int checkCommand(QCoreApplication& app, Options& options)
{
    TQuestDefinition quest;
    if (!parseOptions(app, QStringLiteral("check"), false, options) || !loadDraft(options, quest))
        return BadDraft;
    QuestCheckContext context;
    TSettings settings;
    if (!readSettings(settings))
        return BadDraft;
    context.questPath = options.hasPath ? options.path : settings.path;
    std::shared_ptr<const GameIds> ids = gameDatabaseIds(settings, quest);
    context.folderQuests = folderQuests(context.questPath);
    context.gameIds = std::move(ids);
    const QList<QuestFinding> findings = questCheck(quest, options.separator, context);
    printFindings(findings, stdout);
    // Said as the connection's failure is: ids missing there would go unreported otherwise.
    for (const QString& line : gameIdsNotChecked(quest, context))
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return findings.isEmpty() ? Ok : Failed;
}

int compileCommand(QCoreApplication& app, Options& options)
{
    TQuestDefinition quest;
    if (!parseOptions(app, QStringLiteral("compile"), true, options) || !loadDraft(options, quest))
        return BadDraft;

    // The quest folder: --path, else the path setting.
    QString path = options.path;
    if (!options.hasPath) {
        TSettings settings;
        if (!readSettings(settings))
            return BadDraft;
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
    const ScriptPlan plan(quest, options.separator);
    const QList<QuestFinding> findings = questCheck(plan, context);
    if (options.strict && hasWillNotLoad(findings)) {
        sink.print(false);
        printFindings(findings, stderr);
        return Failed;
    }

    bool written = false;
    // What a box cannot say: where the package went, or where it could not be made.
    QString packageFolder;
    QString triedFolder;
    std::optional<QuestPlace> refusedAt;
    FolderLockWait wait;
    wait.seconds = options.wait;
    // Said at once, not with the boxes after the compile: the wait may be long.
    wait.waiting = [](const QString& folder) {
        std::fprintf(stderr, "Waiting for another compile of %s\u2026\n", folder.toLocal8Bit().constData());
        std::fflush(stderr);
    };
    Messages::guarded([&] {
        try {
            written = CompileQuest(plan, path, options.replace, &refusedAt, wait);
        } catch (const EInOutError& e) {
            if (e.code() == 3) // "Invalid filename": the quest folder is missing or no folder
                triedFolder = QDir(questFolder(path, quest.Name)).absolutePath();
            throw;
        }
        if (written)
            packageFolder = QDir(questFolder(path, quest.Name)).absolutePath();
    });
    sink.print(written);
    if (written)
        std::fprintf(stdout, "%s\n", packageFolder.toLocal8Bit().constData());
    if (!triedFolder.isEmpty())
        std::fprintf(stderr, "Quest package folder tried: %s\n", triedFolder.toLocal8Bit().constData());
    // The compile said already why it refused the quest: its finding is not told again.
    QList<QuestFinding> left = findings;
    const auto said = std::find_if(left.begin(), left.end(), [&](const QuestFinding& f) {
        return refusedAt && f.refused && f.area == refusedAt->area && f.row == refusedAt->row &&
               f.column == refusedAt->column;
    });
    if (!written && said != left.end())
        left.erase(said);
    printFindings(left, stderr);
    return written ? Ok : Failed;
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

} // namespace

QString readCommandLineSettings(TSettings& settings)
{
    const QString file = SettingsFilePath();
    if (!QFileInfo::exists(file))
        return {};
    try {
        LoadSettings(settings);
        return {};
    } catch (const SettingsFolderNotPrivate& e) {
        return e.text(); // names the folder
    } catch (const EInOutError& e) {
        return e.text().contains(file) ? e.text() : QStringLiteral("Settings file %1: %2").arg(file, e.text());
    }
}

QChar decimalSeparatorOption(const QCommandLineParser& parser, const QCommandLineOption& option, bool* ok)
{
    *ok = true;
    if (!parser.isSet(option))
        return localeDecimalSeparator();
    const QString value = parser.value(option);
    // A draft's rates are converted to it, which a character of the numbers would confuse.
    if (value.size() != 1 || !canSeparateDecimals(value.front())) {
        std::fprintf(stderr, "--decimal-separator takes one character other than a digit, a sign, e, E or a blank\n");
        *ok = false;
        return {};
    }
    return value.front();
}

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

int runCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    const QString command = QString::fromLocal8Bit(argv[1]);
    const bool subcommand = command == QLatin1String("compile") || command == QLatin1String("check") ||
                            command == QLatin1String("import") || command == QLatin1String("list");
    if (!subcommand && !asksForHelpOrVersion(argc, argv)) {
        // A mistyped command is told as one, not opened as a draft that is not there.
        const bool word = !command.isEmpty() && !command.startsWith(QLatin1Char('-')) &&
                          !command.contains(QLatin1Char('.')) && !command.contains(QLatin1Char('/'));
        if (word && !QFileInfo::exists(command)) {
            std::fprintf(stderr, "orvane: unknown command '%s' (compile, check, import, list)\n",
                         command.toLocal8Bit().constData());
            return BadDraft;
        }
        return -1;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(GeneratorVersion));
    if (!subcommand)
        answerHelpOrVersion(app);
    Options options;
    try {
        if (command == QLatin1String("import"))
            return importCommand(app);
        if (command == QLatin1String("list"))
            return listCommand(app);
        return command == QLatin1String("check") ? checkCommand(app, options) : compileCommand(app, options);
    } catch (const std::bad_alloc&) {
        // A draft or a package that needs more memory than there is counts as one that cannot
        // be read; what a compile had begun to write was undone as the error passed.
        const QString what = options.draft.isEmpty() ? QStringLiteral("orvane ") + command : options.draft;
        std::fprintf(stderr, "%s: too large for the memory available\n", what.toLocal8Bit().constData());
        return BadDraft;
    }
}
