#pragma once

// What the database tests share: the test server's logins from the environment, scratch
// copies of the game database for tests that change data, and recording stand-ins for the
// message seam and the selection windows.

#include "lookups.h"
#include "messages.h"
#include "mysqlclient.h"

#include <QCoreApplication>
#include <QTest>
#include <mysql.h>

#include <atomic>
#include <memory>

namespace testdb {

struct Login {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database;
};

inline QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The read-only login, or nullopt when tools/test-db env has not been exported.
inline std::optional<Login> readerLogin()
{
    if (env("ORVANE_TEST_DB_HOST").isEmpty() || env("ORVANE_TEST_DB_USER").isEmpty()
        || env("ORVANE_TEST_DB_NAME").isEmpty())
        return std::nullopt;
    const int port = env("ORVANE_TEST_DB_PORT").isEmpty() ? 3306 : env("ORVANE_TEST_DB_PORT").toInt();
    return Login{env("ORVANE_TEST_DB_HOST"), port, env("ORVANE_TEST_DB_USER"), env("ORVANE_TEST_DB_PASSWORD"),
                 env("ORVANE_TEST_DB_NAME")};
}

inline std::optional<Login> adminLogin()
{
    auto login = readerLogin();
    if (!login || env("ORVANE_TEST_DB_ADMIN_USER").isEmpty())
        return std::nullopt;
    login->user = env("ORVANE_TEST_DB_ADMIN_USER");
    login->password = env("ORVANE_TEST_DB_ADMIN_PASSWORD");
    return login;
}

#define TESTDB_REQUIRE(login)                                                                                     \
    if (!(login))                                                                                                 \
        QSKIP("No test database: start one with tools/test-db start and export what tools/test-db env prints");

inline void applyLogin(TmySQLClient& client, const Login& login)
{
    client.Hostname = login.host;
    client.Port = login.port;
    client.Username = login.user;
    client.Password = login.password;
    client.Database = login.database;
}

// A copy of the game database under a name of its own, dropped again at the end of the test,
// so that a test may empty or drop tables without touching what other tests read.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const Login& admin) : m_login(admin)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("orvane_scratch_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        m_mysql = mysql_init(nullptr);
        if (!mysql_real_connect(m_mysql, admin.host.toUtf8().constData(), admin.user.toUtf8().constData(),
                                admin.password.toUtf8().constData(), nullptr, unsigned(admin.port), nullptr, 0)) {
            m_error = QString::fromUtf8(mysql_error(m_mysql));
            return;
        }
        exec("DROP DATABASE IF EXISTS " + m_name);
        exec("CREATE DATABASE " + m_name);
        for (const char* table : {"npc", "spawnlist", "etcitem", "weapon", "armor"}) {
            exec(QStringLiteral("CREATE TABLE %1.%2 LIKE %3.%2").arg(m_name, table, admin.database));
            exec(QStringLiteral("INSERT INTO %1.%2 SELECT * FROM %3.%2").arg(m_name, table, admin.database));
        }
    }
    ~ScratchDatabase()
    {
        if (m_error.isEmpty())
            exec("DROP DATABASE IF EXISTS " + m_name);
        mysql_close(m_mysql);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // Runs a statement in the scratch database; the first failure is kept in error().
    void exec(const QString& sql)
    {
        if (!m_error.isEmpty())
            return;
        if (mysql_query(m_mysql, sql.toUtf8().constData()) != 0)
            m_error = sql + QStringLiteral(": ") + QString::fromUtf8(mysql_error(m_mysql));
        else if (MYSQL_RES* res = mysql_store_result(m_mysql))
            mysql_free_result(res);
    }
    void execIn(const QString& sqlInScratch) { exec(QString(sqlInScratch).replace(QStringLiteral("$db"), m_name)); }

    QString name() const { return m_name; }
    QString error() const { return m_error; }
    Login login() const
    {
        Login l = m_login;
        l.database = m_name;
        return l;
    }

private:
    Login m_login;
    QString m_name;
    QString m_error;
    MYSQL* m_mysql = nullptr;
};

// Everything the user would see, in order: window showings, message boxes, added entries.
class Journal {
public:
    QStringList events;
};

class RecordingSink : public Messages::Sink {
public:
    explicit RecordingSink(Journal& journal) : m_journal(journal) { m_previous = Messages::setSink(this); }
    ~RecordingSink() override { Messages::setSink(m_previous); }
    void show(Messages::Kind, const QString& text, const QString& caption) override
    {
        messages.append({text, caption});
        m_journal.events.append(QStringLiteral("message ") + text);
    }
    QList<QPair<QString, QString>> messages;

private:
    Journal& m_journal;
    Messages::Sink* m_previous = nullptr;
};

// A selection window's list without the window.
class ListTarget : public LookupTarget {
public:
    ListTarget(const QString& name, Journal& journal) : m_name(name), m_journal(journal) {}
    void showLookupWindow() override
    {
        ++shown;
        m_journal.events.append(QStringLiteral("show ") + m_name);
    }
    bool containsEntry(const QString& entry) const override { return m_keys.contains(entry); }
    bool claimEntry(const CaselessText& key) override { return m_keys.insert(key); }
    // Takes claimed entries from a lookup, or entries a test puts in the list beforehand.
    void addEntries(const QStringList& added) override
    {
        ++batches;
        for (const QString& entry : added) {
            m_keys.insert(entry);
            QVERIFY2(m_added.insert(entry), qPrintable(QStringLiteral("added twice: ") + entry));
            entries.append(entry);
        }
        m_journal.events.append(QStringLiteral("add %1 %2").arg(m_name).arg(added.size()));
    }

    QStringList entries;
    int shown = 0;
    int batches = 0;

private:
    QString m_name;
    Journal& m_journal;
    LookupEntrySet m_keys;
    LookupEntrySet m_added;
};

// The lists the lookups fill, as plain lists: one per lookup, except that the links of a chain
// share the list of the first link, as they share a selection window in the program. A list is
// named after the completion routine of its first lookup.
class LookupLists {
public:
    explicit LookupLists(Journal& journal)
    {
        for (int i = 0; i < LookupCount; ++i) {
            const LookupDefinition& def = LookupTable[std::size_t(i)];
            auto& list = m_lists[std::size_t(i)];
            if (!list) {
                list = std::make_shared<ListTarget>(QString::fromLatin1(def.completion), journal);
                m_distinct.append(list.get());
            }
            if (def.next >= 0)
                m_lists[std::size_t(def.next)] = list;
        }
    }
    void attach(Lookups& lookups) const
    {
        for (int i = 0; i < LookupCount; ++i)
            lookups.setTarget(Lookup(i), m_lists[std::size_t(i)].get());
    }
    ListTarget& operator[](Lookup lookup) const { return *m_lists[std::size_t(lookup)]; }
    // Every list once, in the order of their first lookups.
    const QList<ListTarget*>& all() const { return m_distinct; }

private:
    std::array<std::shared_ptr<ListTarget>, LookupCount> m_lists;
    QList<ListTarget*> m_distinct;
};

} // namespace testdb
