#pragma once

// What the database tests share: the test server's logins from the environment and scratch
// copies of the game database for tests that change data.

#include "db/mysqlclient.h"

#include <QCoreApplication>
#include <QTest>
#include <mysql.h>

#include <atomic>
#include <optional>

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
    if (env("ORVANE_TEST_DB_HOST").isEmpty() || env("ORVANE_TEST_DB_USER").isEmpty() ||
        env("ORVANE_TEST_DB_NAME").isEmpty())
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

#define TESTDB_REQUIRE(login)                                                                                          \
    if (!(login))                                                                                                      \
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

} // namespace testdb
