// How long the main window stops answering while it waits for a game database far away: the
// program's own windows, connected to the test server through a proxy that delays every packet,
// with a timer ticking every millisecond; the longest gap between two ticks is the longest the
// window could not repaint or take a key. Measured for the start (the first activation's
// connect), each lookup, and the first check of a connection (the example quest opened), at 0, 50
// and 200 ms per round trip; a lookup's time to its filled window is set beside the same
// statements run by a bare connection through the same proxy.
//
//   eval "$(tools/test-db env)"; QT_QPA_PLATFORM=offscreen build/bench/orvane_bench_window_waits

#include "app/programwindows.h"
#include "db/lookups.h"
#include "db/mysqlclient.h"
#include "delayproxy.h"
#include "settings/settings.h"
#include "ui/questgen.h"
#include "ui/questselection.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The longest time between two turns of the event loop while `work` runs, and how long it ran.
struct Gap {
    qint64 longest = 0;
    qint64 total = 0;
};

Gap measure(const std::function<void()>& work, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    work();
    // What finishes after the handler returned (a lookup that waited its turn) is waited for too.
    (void)QTest::qWaitFor(done, 30000);
    const qint64 end = clock.elapsed();
    longest = std::max(longest, end - last);
    return {longest, end};
}

// The lookup's statements (its chain's links too) through a bare connection, to the last row.
qint64 bareLookup(const QString& host, const TSettings& s, Lookup lookup)
{
    TmySQLClient client;
    client.Hostname = host;
    client.Username = s.admin;
    client.Password = s.pass;
    client.Database = s.dbname;
    client.Connect();
    if (!client.Query())
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int index = int(lookup); index >= 0; index = LookupTable[std::size_t(index)].next) {
        client.Query()->Add(QString::fromLatin1(LookupTable[std::size_t(index)].statement), QStringLiteral("bench"),
                            nullptr, nullptr);
        client.Execute();
    }
    return clock.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray port = qgetenv("ORVANE_TEST_DB_PORT");
    if (port.isEmpty() || qEnvironmentVariableIsEmpty("ORVANE_TEST_DB_USER")) {
        std::fprintf(stderr, "start the test server and eval \"$(tools/test-db env)\" first\n");
        return 2;
    }
    QTemporaryDir dir;
    setSettingsFilePath(dir.filePath(QStringLiteral("config.ini")));
    TSettings s;
    s.dbname = qEnvironmentVariable("ORVANE_TEST_DB_NAME", QStringLiteral("gamedb"));
    s.admin = qEnvironmentVariable("ORVANE_TEST_DB_USER");
    s.pass = qEnvironmentVariable("ORVANE_TEST_DB_PASSWORD");
    s.path = dir.path();

    struct Button {
        const char* name;
        Lookup lookup;
        QPushButton* TForm1::*button;
        LookupWindow window;
    };
    const Button buttons[] = {
        {"monsters (L)", Lookup::Monster, &TForm1::Button1, LookupWindow::TForm4},
        {"quest items (L)", Lookup::QuestItem, &TForm1::Button2, LookupWindow::TForm5},
        {"reward items (L, three statements)", Lookup::RewardItem, &TForm1::Button13, LookupWindow::TForm6},
        {"starter NPCs (List)", Lookup::NpcStarter, &TForm1::Button14, LookupWindow::TForm7},
        {"exchange NPCs (L)", Lookup::NpcTalk, &TForm1::Button21, LookupWindow::TForm8},
    };

    std::printf("| round trip | what | longest gap, ms | time, ms | bare client, ms | ratio |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const int roundTrip : {0, 50, 200}) {
        DelayProxy proxy(port.toInt(), roundTrip / 2);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        s.hostname = host;
        SaveSettings(s);
        ProgramWindows windows;
        TForm1& f = windows.main();

        const Gap start = measure(
            [&] {
                f.show();
                f.activateWindow();
            },
            [&] { return f.mySQLClient1->Connected(); });
        std::printf("| %d ms | start (connect) | %lld | %lld | | |\n", roundTrip, start.longest, start.total);

        for (const Button& b : buttons) {
            TSelectionForm& window = windows.selection(b.window);
            const Gap gap = measure([&] { (f.*b.button)->click(); },
                                    [&] { return window.isVisible() && window.model()->rowCount() > 0; });
            const qint64 bare = bareLookup(host, s, b.lookup);
            std::printf("| %d ms | %s | %lld | %lld | %lld | %.2f |\n", roundTrip, b.name, gap.longest, gap.total, bare,
                        bare > 0 ? double(gap.total) / double(bare) : 0.0);
            window.hide();
        }
        // The example quest opened: the marks ask for its ids at once.
        const Gap check =
            measure([&] { f.loadDraft(QStringLiteral(ORVANE_SOURCE_DIR "/data/examples/toadhunt.json")); },
                    [&] { return bool(f.checkContext().gameIds); });
        std::printf("| %d ms | first check (the example's ids) | %lld | %lld | | |\n", roundTrip, check.longest,
                    check.total);
        std::fflush(stdout);
    }
    return 0;
}
