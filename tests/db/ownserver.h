#pragma once

// A throwaway MariaDB server of a test's own, started and stopped through tools/test-db on a port
// the system chose, for tests that stop a server or need one set up otherwise than the shared
// test server (with TLS, say); the shared one is never touched.

#include "testdb.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

// A port nobody listens on now, chosen by the system, so that parallel runs never meet.
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Whether a MariaDB server is installed for tools/test-db to start.
inline bool serverInstalled()
{
    const QStringList sbin = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")};
    return !QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("mariadbd"), sbin).isEmpty();
}

// tools/test-db on a port of this test's own.
class OwnServer {
public:
    OwnServer(QString tool, int port) : m_tool(std::move(tool)), m_port(port) {}
    ~OwnServer()
    {
        if (m_running)
            stop();
        if (m_guardPid > 0)
            ::kill(pid_t(m_guardPid), SIGTERM);
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // Should the test process die before it stops the server, a guard stops it by its pid file.
    bool guard()
    {
        QProcess guard;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_TEST_DB_PORT"), QString::number(m_port));
        guard.setProcessEnvironment(env);
        guard.setProgram(QStringLiteral("/bin/sh"));
        guard.setArguments({QStringLiteral("-c"),
                            QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; exec \"$2\" stop"),
                            QStringLiteral("guard"), QString::number(QCoreApplication::applicationPid()), m_tool});
        guard.setStandardInputFile(QProcess::nullDevice());
        guard.setStandardOutputFile(QProcess::nullDevice());
        guard.setStandardErrorFile(QProcess::nullDevice());
        return guard.startDetached(&m_guardPid);
    }

    // Runs the script; its output goes to error() when it fails.
    bool run(const QString& command, QByteArray* out = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_TEST_DB_PORT"), QString::number(m_port));
        env.remove(QStringLiteral("ORVANE_TEST_DB_SQL"));
        env.remove(QStringLiteral("ORVANE_TEST_DB_NAME"));
        env.insert(QStringLiteral("ORVANE_TEST_DB_TLS"), m_tls ? QStringLiteral("1") : QString());
        env.insert(QStringLiteral("ORVANE_TEST_DB_TLS_HOST"), m_tlsHost);
        p.setProcessEnvironment(env);
        p.start(m_tool, {command});
        const bool ok = p.waitForFinished(90000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = p.readAllStandardOutput();
        if (!ok)
            m_error = command + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return ok;
    }

    // tls: a self-signed certificate; tlsHost: a CA of its own and a certificate for that name alone.
    bool start(bool tls = false, const QString& tlsHost = QString())
    {
        m_tls = tls;
        m_tlsHost = tlsHost;
        if (!run(QStringLiteral("start")))
            return false;
        m_running = true;
        QByteArray out;
        if (!run(QStringLiteral("env"), &out))
            return false;
        m_env.clear();
        for (const QByteArray& line : out.split('\n')) {
            const QByteArray assignment = line.startsWith("export ") ? line.mid(7) : line;
            const qsizetype eq = assignment.indexOf('=');
            if (eq > 0)
                m_env.insert(QString::fromLatin1(assignment.left(eq)), QString::fromLatin1(assignment.mid(eq + 1)));
        }
        return true;
    }

    bool stop()
    {
        m_running = false;
        return run(QStringLiteral("stop"));
    }

    bool running() const { return m_running; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString value(const char* name) const { return m_env.value(QLatin1String(name)); }

    testdb::Login login(const char* user, const char* password) const
    {
        return {QStringLiteral("127.0.0.1"), m_port, value(user), value(password), value("ORVANE_TEST_DB_NAME")};
    }
    testdb::Login reader() const { return login("ORVANE_TEST_DB_USER", "ORVANE_TEST_DB_PASSWORD"); }

private:
    QString m_tool;
    int m_port;
    bool m_tls = false;
    QString m_tlsHost;
    bool m_running = false;
    QString m_error;
    QHash<QString, QString> m_env;
    qint64 m_guardPid = 0;
};
