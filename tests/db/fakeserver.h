#pragma once

// Fake servers for the tests of what the connection does against peers that misbehave: a python
// script run on a port it chose, and a client option file of the test's own.

#include "db/mysqlclient.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Put before every script FakeServerProcess runs: the greeting of a MariaDB server (sequence 0)
// offering the given capabilities.
inline const char* const FakeServerPrelude = R"PY(
import struct
def mariadb_greeting(caps):
    scramble = b"abcdefghijklmnopqrst"
    body = (bytes([10]) + b"5.5.5-10.11.0-MariaDB\0" + struct.pack("<I", 7) + scramble[:8] + b"\0"
            + struct.pack("<H", caps & 0xFFFF) + bytes([33]) + struct.pack("<H", 2)
            + struct.pack("<H", caps >> 16) + bytes([21]) + b"\0" * 10 + scramble[8:] + b"\0"
            + b"mysql_native_password\0")
    return struct.pack("<I", len(body))[:3] + b"\0" + body
)PY";

// A python script run as a fake server on a port it chose and printed; killed with the object.
class FakeServerProcess {
public:
    ~FakeServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Empty on success, else why it did not start.
    QString start(const char* script, const QStringList& arguments)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return QStringLiteral("python3 is needed for the fake server");
        if (!m_dir.isValid())
            return QStringLiteral("no scratch folder");
        const QString path = m_dir.filePath(QStringLiteral("fakeserver.py"));
        if (!writeFile(path, QByteArray(FakeServerPrelude) + script))
            return QStringLiteral("cannot write the script");
        m_process.start(python, QStringList{path} + arguments);
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(10000))
            return QStringLiteral("the fake server did not start");
        m_port = m_process.readLine().trimmed().toInt();
        return m_port > 0 ? QString() : QStringLiteral("the fake server named no port");
    }
    int port() const { return m_port; }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// XDG_CONFIG_HOME pointed at a scratch folder for as long as the object lives, so that the
// client option file is the test's own (or none).
class ScratchConfigHome {
public:
    ScratchConfigHome() : m_saved(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    ~ScratchConfigHome() { qputenv("XDG_CONFIG_HOME", m_saved); }
    ScratchConfigHome(const ScratchConfigHome&) = delete;
    ScratchConfigHome& operator=(const ScratchConfigHome&) = delete;
    bool writeOptions(const QByteArray& text)
    {
        return m_dir.isValid() && QDir().mkpath(QFileInfo(clientOptionFile()).path()) &&
               writeFile(clientOptionFile(), text);
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// A connection aimed at a fake server on loopback, whose events are kept as texts in the order
// they fire: "connected", "connect error: …".
struct FakeServerClient {
    FakeServerClient(int port, int connectTimeout)
    {
        client.Hostname = QStringLiteral("127.0.0.1:%1").arg(port);
        client.Username = QStringLiteral("orvane");
        client.ConnectTimeout = connectTimeout;
        client.OnConnect = [this](QObject*) { events << QStringLiteral("connected"); };
        client.OnConnectError = [this](QObject*, const QString& msg) {
            events << QStringLiteral("connect error: ") + msg;
        };
    }
    FakeServerClient(const FakeServerClient&) = delete;
    FakeServerClient& operator=(const FakeServerClient&) = delete;

    // Queues a statement whose outcome joins the events: "complete LABEL: N rows", "error LABEL: …".
    void add(const QString& label)
    {
        client.Query()->Add(
            QStringLiteral("Select * From npc"), QStringLiteral("Search 1"),
            [this, label](QObject*) {
                events << QStringLiteral("complete %1: %2 rows").arg(label).arg(client.Query()->RowCount());
            },
            [this, label](QObject*, const QString& msg) { events << QStringLiteral("error %1: %2").arg(label, msg); });
    }

    TmySQLClient client;
    QStringList events;
};
