#include "app/programwindows.h"
#include "base/messages.h"
#include "cli/commandline.h"
#include "orvaneinfo.h"
#include "quest/recovery.h"
#include "quest/script/scriptwriter.h"
#include "ui/messagebox.h"
#include "ui/questgen.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <csignal>

int main(int argc, char** argv)
{
    // A write past the file size limit (ulimit -f) then fails with EFBIG and is told and undone
    // as any failed write, instead of the signal ending the program half way through it.
    std::signal(SIGXFSZ, SIG_IGN);

    // The compile and check subcommands, --help and --version run without a window.
    const int cliResult = runCommandLine(argc, argv);
    if (cliResult >= 0)
        return cliResult;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(GeneratorVersion));
    // Closing the main window ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral(ORVANE_APP_ID), QIcon(QStringLiteral(":/icons/orvane-256.png"))));

    const QStringList drafts = readWindowOptions(app);

    QMessageBoxSink sink;
    Messages::setSink(&sink);

    // The ten windows, each once for the whole run; only the main window shows.
    ProgramWindows windows;
    TForm1* form1 = &windows.main();
    // The quest in the window is kept on disk as it changes, and the last run's can be reopened.
    form1->setStateFolder(StateFolder::defaultPath());
    QObject::connect(form1, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form1->show();

    if (!drafts.isEmpty()) {
        // After the window's first activation, so the draft's boxes have a window to sit on.
        QTimer::singleShot(0, form1, [form1, path = drafts.front()] { form1->loadDraft(path); });
    }

    const int result = app.exec();
    Messages::setSink(nullptr);
    return result;
}
