/*
 * Routes each message to the one installed sink, with stderr as the fallback. The free functions
 * pick the kind and caption and leave the display to the sink, and guarded() turns a thrown
 * OrvaneError into a call of error().
 */
#include "base/messages.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace Messages {

namespace {

class StderrSink : public Sink {
public:
    void show(Kind, const QString& text, const QString& caption) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
};

StderrSink g_stderrSink;
Sink* g_sink = &g_stderrSink;

} // namespace

Sink* setSink(Sink* sink)
{
    // The default sink is reported as nullptr, so passing the result back to setSink() restores
    // it.
    Sink* previous = g_sink == &g_stderrSink ? nullptr : g_sink;
    g_sink = sink ? sink : &g_stderrSink;
    return previous;
}

void show(const QString& text, const QString& caption)
{
    g_sink->show(Kind::Info, text, caption);
}

void show(const QString& text, const QString& caption, const QString& details)
{
    g_sink->showDetailed(Kind::Info, text, caption, details);
}

bool ask(const QString& text, const QString& caption)
{
    return g_sink->ask(text, caption);
}

SaveAnswer askSave(const QString& text, const QString& caption)
{
    return g_sink->askSave(text, caption);
}

void error(const QString& text)
{
    QString shown = text;
    // "Disk full" gains a full stop because 'l' sorts after '.', while "Done!" stays as it is
    // because '!' sorts before it.
    if (!shown.isEmpty() && shown.back() > QLatin1Char('.'))
        shown += QLatin1Char('.');
    g_sink->show(Kind::Error, shown, programTitle());
}

QString programTitle()
{
    const QString file = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return file.isEmpty() ? QStringLiteral("orvane") : QFileInfo(file).completeBaseName();
}

bool guarded(const std::function<void()>& handler)
{
    try {
        handler();
        // Exceptions of other types pass through to the caller.
        return true;
    } catch (const OrvaneError& e) {
        error(e.text());
        return false;
    }
}

} // namespace Messages
