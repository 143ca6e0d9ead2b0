#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// The program as a shell runs it, for the tests of its command line.

// How a run ended, and what it wrote.
struct ProcessRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// The tests' own environment in the C locale, without ORVANE_CONFIG. With a home, HOME is it and
// the settings and caches are in it (.config, .cache); then changes, where a null value takes the
// variable away.
inline QProcessEnvironment programEnvironment(const QString& home = QString(),
                                              const QMap<QString, QString>& changes = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (!home.isNull()) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    }
    env.remove(QStringLiteral("ORVANE_CONFIG"));
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    return env;
}

// Starts the program; inChild runs in the child before it starts (a resource limit, for instance).
inline void startProgram(QProcess& process, const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& env, const std::function<void()>& inChild = {})
{
    process.setProcessEnvironment(env);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(program, arguments);
}

// Runs the program to its end, waiting up to timeoutMs.
inline ProcessRun runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                             int timeoutMs, const std::function<void()>& inChild = {})
{
    QProcess process;
    startProgram(process, program, arguments, env, inChild);
    process.waitForFinished(timeoutMs);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
