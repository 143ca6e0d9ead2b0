/*
 * Turns a package folder into a draft in stages: open the package, name its entries, serialize,
 * write. A package that cannot be opened ends the run, while a game database that cannot be used
 * only sends the naming through withoutGameDatabase with the reason. One decimal separator serves
 * both the reading and the serializing, so the two must not be given different ones.
 */
#include "cli/importcommand.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "gamedata/packageimport.h"
#include "quest/draft.h"
#include "settings/settings.h"

#include <QCommandLineParser>

namespace {

// The one place the import turns the quest into a draft's bytes: its rates were written with
// this separator, and the draft says so.
QByteArray importedDraft(const ReadQuest& read, QChar decimalSeparator)
{
    return serializeDraft(read.quest, decimalSeparator);
}

} // namespace

ImportCommand::ImportCommand(QIODevice& out, QIODevice& err)
    : Command(out, err, QStringLiteral("The settings file (only read)."))
{
}

// The entries named as the game database of the settings names them, when it can be reached.
PackageNaming ImportCommand::nameEntries(ReadQuest& read)
{
    TSettings settings;
    // A non-empty text for the missing file makes its absence a reason of its own here, instead of
    // passing as settings that were read.
    const QString why = readSettings(settings, QStringLiteral("no settings file"));
    if (!why.isEmpty())
        return withoutGameDatabase(read, why);
    if (settings.hostname.isEmpty())
        return withoutGameDatabase(read, QStringLiteral("no game database in the settings"));
    TmySQLClient* connection = connectToGameDatabase(settings);
    if (!connection)
        return withoutGameDatabase(read, connectFailure());
    // The command owns the connection; it is only lent here and must not be deleted.
    return nameFromGameDatabase(read, *connection);
}

int ImportCommand::run(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads a quest package back into the draft that compiles to it."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("import"), QString());
    parser.addPositionalArgument(QStringLiteral("QUEST_FOLDER"), QStringLiteral("The quest package's folder."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Write the draft to FILE (default: standard output)."),
                                          QStringLiteral("FILE"));
    parser.addOption(outputOption);
    addSeparatorOption(parser);
    addConfigOption(parser);
    parser.process(arguments);
    const QStringList positional = parser.positionalArguments();
    QChar decimalSeparator;
    // Read before the arguments are counted, so a command line wrong in both ways gets the
    // separator's message as well as the help.
    const bool ok = this->decimalSeparator(parser, &decimalSeparator);
    if (positional.size() != 2) {
        printHelp(parser);
        return NotOpened;
    }
    if (!ok)
        return NotOpened;
    useConfig(parser);

    ReadQuest read;
    try {
        read = openQuestPackage(positional[1], decimalSeparator);
    } catch (const PackageError& e) {
        printLine(err(), e.text());
        return NotOpened;
    }
    // Comes before serializing because it is handed the quest itself, not a copy, and the draft is
    // made from that same object.
    const PackageNaming naming = nameEntries(read);

    const QByteArray draft = importedDraft(read, decimalSeparator);
    if (parser.isSet(outputOption)) {
        const QString path = parser.value(outputOption);
        try {
            writeFileAtomically(path, draft, 0666, SpecialFiles::ThroughLinks);
        } catch (const EInOutError& e) {
            printLine(err(), path + QStringLiteral(": ") + e.text());
            // The package was read but its draft not written, hence Failed rather than NotOpened;
            // the notes below are then not printed.
            return Failed;
        }
    } else {
        // Standard output carries the draft's bytes alone. Notes and the naming text go to err, so
        // redirected output stays a plain draft.
        writeOut(draft);
    }
    for (const QString& note : std::as_const(read.notes))
        printLine(err(), note);
    printLine(err(), namingText(naming));
    return Ok;
}
