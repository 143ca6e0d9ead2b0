// Times each lookup end to end into plain lists (or, with --windows, into the selection
// windows themselves), against the floor of the same statements
// through bare Connector/C (query, store, read every field of every row). With --windows it
// then times each keystroke typed into the filter of every filled window, the list's layout
// and a paint of the window included. Run by hand against a server from tools/test-db loaded
// with bench/make-large-gamedb's output.

#include "base/messages.h"
#include "db/lookups.h"
#include "db/mysqlclient.h"
#include "ui/questselection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <mysql.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

class PlainList : public LookupTarget {
public:
    void showLookupWindow() override {}
    bool containsEntry(const QString& entry) const override { return m_keys.contains(entry); }
    bool claimEntry(const CaselessText& key) override { return m_keys.insert(key); }
    void expectEntries(qsizetype rows) override { m_keys.reserve(m_keys.size() + rows); }
    void addEntries(const QStringList& added) override { entries += added; }
    QStringList entries;

private:
    LookupEntrySet m_keys;
};

class CountingSink : public Messages::Sink {
public:
    void show(Messages::Kind, const QString& text, const QString&) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString env(const char* name, const char* fallback = "")
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// The floor: one statement through the bare client library, every field of every row read.
double floorMs(MYSQL* mysql, const char* sql, std::size_t* checksum)
{
    QElapsedTimer timer;
    timer.start();
    if (mysql_query(mysql, sql) != 0) {
        std::fprintf(stderr, "floor: %s\n", mysql_error(mysql));
        return 0;
    }
    MYSQL_RES* res = mysql_store_result(mysql);
    const unsigned columns = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned i = 0; i < columns; ++i)
            *checksum += row[i] ? lengths[i] + std::size_t(static_cast<unsigned char>(row[i][0])) : 1;
    }
    mysql_free_result(res);
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The processor time of this thread: what a keystroke costs, whatever else the machine runs.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One key as the user presses it: to the window's focus widget, then every event the key posted
// handled and the window painted, so the time is the work the user waits for. Timed as this
// thread's processor time, which other programs on a busy machine inflate far less than the clock.
double keystrokeMs(QWidget* window, Qt::Key key, const QString& text)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    const double start = threadCpuMs();
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    QCoreApplication::processEvents();
    window->repaint();
    return threadCpuMs() - start;
}

// Types each text into the window's filter key by key, takes it back by Backspace and closes
// the filter by Escape; every keystroke is timed.
std::vector<double> filterKeystrokes(TSelectionForm& window, const QStringList& texts)
{
    window.showLookupWindow();
    window.ListBox1->setFocus();
    QCoreApplication::processEvents();
    std::vector<double> times;
    // A keystroke over one frame is named, so that an outlier can be told from a trend.
    const auto press = [&](Qt::Key key, const QString& text) {
        const QString before = window.filterEdit()->text();
        times.push_back(keystrokeMs(&window, key, text));
        if (times.back() >= 16)
            std::fprintf(stderr, "%s: %.1f ms from \"%s\" to \"%s\"\n", window.definition().caption, times.back(),
                         qPrintable(before), qPrintable(window.filterEdit()->text()));
    };
    for (const QString& text : texts) {
        for (QChar c : text)
            press(c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), QString(c));
        for (qsizetype i = 0; i < text.size(); ++i)
            press(Qt::Key_Backspace, QString());
        press(Qt::Key_Escape, QString());
    }
    window.hide();
    return times;
}

} // namespace

// The lists a run fills: plain lists, or with --windows the program's own selection windows,
// so the cost of showing and sorting the entries is measured too.
class Targets {
public:
    explicit Targets(bool windows)
    {
        for (int i = 0; i < LookupWindowCount; ++i) {
            if (windows)
                m_windows.push_back(std::make_unique<TSelectionForm>(LookupWindow(i)));
            else
                m_lists[std::size_t(i)] = std::make_unique<PlainList>();
        }
        // Each lookup fills the list of its window, as in the program.
        for (int l = 0; l < LookupCount; ++l) {
            const std::size_t w = std::size_t(lookupWindow(Lookup(l)));
            m_targets[std::size_t(l)] = windows ? static_cast<LookupTarget*>(m_windows[w].get()) : m_lists[w].get();
        }
    }
    const Lookups::Targets& targets() const { return m_targets; }
    TSelectionForm& window(LookupWindow w) const { return *m_windows[std::size_t(w)]; }
    qsizetype entries(Lookup lookup) const
    {
        const std::size_t i = std::size_t(lookupWindow(lookup));
        return m_lists[i] ? m_lists[i]->entries.size() : m_windows[i]->model()->rowCount();
    }

private:
    Lookups::Targets m_targets{};
    std::array<std::unique_ptr<PlainList>, LookupWindowCount> m_lists;
    std::vector<std::unique_ptr<TSelectionForm>> m_windows;
};

int main(int argc, char** argv)
{
    const bool windows = argc > 1 && std::strcmp(argv[1], "--windows") == 0;
    if (windows && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        windows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    const int runs = std::max(1, env("ORVANE_BENCH_RUNS", "5").toInt());
    CountingSink sink;
    Messages::setSink(&sink);

    TmySQLClient client;
    client.Hostname = env("ORVANE_TEST_DB_HOST", "127.0.0.1");
    client.Port = env("ORVANE_TEST_DB_PORT", "33061").toInt();
    client.Username = env("ORVANE_TEST_DB_USER");
    client.Password = env("ORVANE_TEST_DB_PASSWORD");
    client.Database = env("ORVANE_TEST_DB_NAME", "gamedb");
    client.OnConnectError = [](QObject*, const QString& msg) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(msg));
    };
    client.Connect();
    if (!client.Connected())
        return 1;

    MYSQL* bare = mysql_init(nullptr);
    if (!mysql_real_connect(bare, client.Hostname.toUtf8().constData(), client.Username.toUtf8().constData(),
                            client.Password.toUtf8().constData(), client.Database.toUtf8().constData(),
                            unsigned(client.Port), nullptr, client.Capabilities)) {
        std::fprintf(stderr, "connect: %s\n", mysql_error(bare));
        return 1;
    }

    const Lookup starters[] = {Lookup::Monster, Lookup::QuestItem,  Lookup::RewardItem, Lookup::NpcStarter,
                               Lookup::NpcTalk, Lookup::ItemNeeded, Lookup::ItemGiven};
    std::printf("%-12s %10s %10s %10s %7s %12s\n", "lookup", "entries", "ms", "floor ms", "ratio", "peak KiB");
    std::size_t checksum = 0;
    bool allWithin = true;
    for (Lookup lookup : starters) {
        std::vector<double> times, floors;
        qsizetype entries = 0;
        for (int run = 0; run < runs; ++run) {
            // Fresh lists each run: the first lookup into a window is the heavy one.
            const Targets lists(windows);
            Lookups lookups(
                client, [] { return QStringLiteral("gamedb"); }, lists.targets());

            QElapsedTimer timer;
            timer.start();
            lookups.start(lookup);
            client.Query()->Clear();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            entries = lists.entries(lookup);

            // The chain's floor is its three statements.
            double floor = 0;
            for (int link = int(lookup); link >= 0; link = LookupTable[std::size_t(link)].next)
                floor += floorMs(bare, LookupTable[std::size_t(link)].statement, &checksum);
            floors.push_back(floor);
        }
        const double t = median(times);
        const double f = median(floors);
        const double ratio = f > 0 ? t / f : 0;
        allWithin = allWithin && ratio <= 1.5;
        std::printf("%-12s %10lld %10.1f %10.1f %7.2f %12ld\n", LookupTable[std::size_t(lookup)].completion,
                    static_cast<long long>(entries), t, f, ratio, peakKiB());
    }
    std::printf("%s; median of %d runs; every lookup within 1.5x its floor: %s (checksum %zu)\n",
                windows ? "into the selection windows" : "into plain lists", runs, allWithin ? "yes" : "no",
                checksum % 1000);

    if (windows) {
        // Every window filled once, then typed into: words as an operator types them, a word
        // that matches nothing, and an id.
        const Targets filled(true);
        Lookups lookups(
            client, [] { return QStringLiteral("gamedb"); }, filled.targets());
        for (Lookup lookup : starters) {
            lookups.start(lookup);
            client.Query()->Clear();
        }
        const QStringList texts = {QStringLiteral("marsh sedge"), QStringLiteral("zzz"), QStringLiteral("2001"),
                                   QStringLiteral("Toad mud")};
        std::printf("\n%-28s %10s %6s %10s %10s\n", "filter keystrokes", "entries", "keys", "median ms", "worst ms");
        double worstOfAll = 0;
        for (int i = 0; i < LookupWindowCount; ++i) {
            TSelectionForm& window = filled.window(LookupWindow(i));
            const std::vector<double> times = filterKeystrokes(window, texts);
            const double worst = *std::max_element(times.begin(), times.end());
            worstOfAll = std::max(worstOfAll, worst);
            std::printf("%-28s %10d %6zu %10.2f %10.2f\n", window.definition().caption, window.model()->entryCount(),
                        times.size(), median(times), worst);
        }
        std::printf("every keystroke within one frame (16 ms): %s\n", worstOfAll < 16 ? "yes" : "no");
    }
    mysql_close(bare);
    return 0;
}
