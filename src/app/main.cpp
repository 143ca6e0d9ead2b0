#include "cli.h"
#include "messagebox.h"
#include "messages.h"
#include "programwindows.h"
#include "questgen.h"
#include "settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char** argv)
{
    // The compile and check subcommands run without a window.
    const int cliResult = runCommandLine(argc, argv);
    if (cliResult >= 0)
        return cliResult;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationVersion(QStringLiteral("0.43 Beta"));
    // Closing the main window ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Composes a quest for the Keldor game server.\n"
        "\n"
        "Commands (each has its own --help):\n"
        "  orvane compile DRAFT.json   compile a quest draft into a quest package\n"
        "  orvane check DRAFT.json     tell what in a quest draft the server would not load"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configOption(QStringLiteral("config"),
                                          QStringLiteral("Read and write the settings in FILE."),
                                          QStringLiteral("FILE"));
    parser.addOption(configOption);
    parser.addPositionalArgument(QStringLiteral("DRAFT.json"), QStringLiteral("A quest draft to open."),
                                 QStringLiteral("[DRAFT.json]"));
    parser.process(app);
    if (parser.isSet(configOption))
        SetSettingsFilePath(parser.value(configOption));

    QMessageBoxSink sink;
    Messages::setSink(&sink);

    // The ten windows, each once for the whole run; only the main window shows.
    ProgramWindows windows;
    TForm1* form1 = &windows.main();
    QObject::connect(form1, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form1->show();

    const QStringList drafts = parser.positionalArguments();
    if (!drafts.isEmpty()) {
        // After the window's first activation, so the draft's boxes have a window to sit on.
        QTimer::singleShot(0, form1, [form1, path = drafts.front()] { form1->loadDraft(path); });
    }

    const int result = app.exec();
    Messages::setSink(nullptr);
    return result;
}
