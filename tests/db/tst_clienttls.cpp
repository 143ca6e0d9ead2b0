// Certificate checks as the user guide tells them, against real servers this test starts on ports
// of its own: one with TLS and a certificate that a throwaway CA signed for "localhost" alone, one
// without TLS. Reached as "localhost:port" the certificate names the host; as "127.0.0.1:port"
// it names another.

#include "db/mysqlclient.h"
#include "ownserver.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestClientTls : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<OwnServer> m_tls;
    std::unique_ptr<OwnServer> m_plain;
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_savedConfigHome;
    QString m_otherCa; // a CA of its own, which signed neither server's certificate

    // One row, one statement of the connection's own session status.
    static QString status(TmySQLClient& client, const char* name)
    {
        // The callback fills this while Execute() runs, so it must not be read earlier. If the
        // statement gives no result it stays empty, which the caller sees as a failed check.
        QString value;
        client.Query()->Add(QStringLiteral("SHOW SESSION STATUS LIKE '%1'").arg(QLatin1String(name)),
                            QStringLiteral("Search 1"),
                            [&](QObject*) { value = client.Query()->FieldValue(0, "Value"); }, {});
        client.Execute();
        return value;
    }

private slots:
    void initTestCase()
    {
        if (!serverInstalled())
            QSKIP("No MariaDB server installed to start: run tools/setup");
        m_tls = std::make_unique<OwnServer>(QStringLiteral(ORVANE_TEST_DB_TOOL), freePort());
        QVERIFY(m_tls->port() > 0 && m_tls->guard());
        QVERIFY2(m_tls->start(false, QStringLiteral("localhost")), qPrintable(m_tls->error()));
        QVERIFY(!m_tls->value("ORVANE_TEST_DB_CA").isEmpty());
        m_plain = std::make_unique<OwnServer>(QStringLiteral(ORVANE_TEST_DB_TOOL), freePort());
        QVERIFY(m_plain->port() > 0 && m_plain->port() != m_tls->port() && m_plain->guard());
        QVERIFY2(m_plain->start(), qPrintable(m_plain->error()));

        m_config = std::make_unique<QTemporaryDir>();
        QVERIFY(m_config->isValid());
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
        QVERIFY(QDir().mkpath(QFileInfo(clientOptionFile()).path()));

        m_otherCa = m_config->filePath(QStringLiteral("other-ca.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Other test CA",
                       "-keyout", m_config->filePath(QStringLiteral("other-ca.key")), "-out", m_otherCa});
        QVERIFY(openssl.waitForFinished(60000));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    }

    void cleanupTestCase()
    {
        // Restored first, because a failing QVERIFY2 below returns from the function at once.
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        for (OwnServer* server : {m_tls.get(), m_plain.get()}) {
            // Qt Test calls this function even after initTestCase() skipped or failed, so a server
            // may be null or not running.
            if (server && server->running())
                QVERIFY2(server->stop(), qPrintable(server->error()));
        }
        m_tls.reset();
        m_plain.reset();
    }

    void certificateCheck_data()
    {
        QTest::addColumn<bool>("tlsServer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("options"); // CA stands for the CA's certificate
        QTest::addColumn<QString>("error");      // empty: connects, over TLS
        QTest::addColumn<QString>("tlsVersion"); // what the session then runs, when the row says
        const QByteArray documented = "[orvane]\nssl-ca=CA\nssl-verify-server-cert\n";
        QTest::newRow("checked, the certificate names the host")
            << true << "localhost" << documented << QString() << QString();
        QTest::newRow("checked, the certificate names another host")
            << true << "127.0.0.1" << documented << "TLS/SSL error: Validation of SSL server certificate failed"
            << QString();
        QTest::newRow("checked, server without TLS")
            << false << "localhost" << documented
            << "TLS/SSL error: SSL is required, but the server does not support it" << QString();
        QTest::newRow("=ON, quotes, comments, another host")
            << true << "127.0.0.1"
            << QByteArray("# the game database\n[orvane]\nssl_ca = \"CA\"  # its CA\nssl-verify-server-cert = ON\n")
            << "TLS/SSL error: Validation of SSL server certificate failed" << QString();
        // Switched off, the CA still has to have signed the certificate, but any name passes.
        QTest::newRow("check switched off, another host")
            << true << "127.0.0.1" << QByteArray("[orvane]\nssl-ca=CA\nssl-verify-server-cert=0\n") << QString()
            << QString();
        // Another CA's certificate is refused whether the name is checked or not.
        QTest::newRow("checked, another CA")
            << true << "localhost" << QByteArray("[orvane]\nssl-ca=OTHER\nssl-verify-server-cert\n")
            << "TLS/SSL error: unable to get local issuer certificate" << QString();
        QTest::newRow("check switched off, another CA")
            << true << "localhost" << QByteArray("[orvane]\nssl-ca=OTHER\nssl-verify-server-cert=0\n")
            << "TLS/SSL error: unable to get local issuer certificate" << QString();
        QTest::newRow("TLS version chosen")
            << true << "localhost" << QByteArray("[orvane]\nssl-ca=CA\nssl-verify-server-cert\ntls-version=TLSv1.2\n")
            << QString() << "TLSv1.2";
        // A TLS 1.2 cipher takes effect with TLS 1.2 alone (the file refuses it otherwise).
        QTest::newRow("TLS 1.2 cipher chosen")
            << true << "localhost"
            << QByteArray("[orvane]\nssl-ca=CA\nssl-verify-server-cert\ntls-version=TLSv1.2\n"
                          "ssl-cipher=ECDHE-RSA-AES128-GCM-SHA256\n")
            << QString() << "TLSv1.2:ECDHE-RSA-AES128-GCM-SHA256";
    }

    void certificateCheck()
    {
        QFETCH(bool, tlsServer);
        QFETCH(QString, host);
        QFETCH(QByteArray, options);
        QFETCH(QString, error);
        QFETCH(QString, tlsVersion);
        const OwnServer& server = tlsServer ? *m_tls : *m_plain;
        options.replace("OTHER", QFile::encodeName(m_otherCa));
        QVERIFY(
            writeFile(clientOptionFile(), options.replace("CA", QFile::encodeName(m_tls->value("ORVANE_TEST_DB_CA")))));

        TmySQLClient client;
        testdb::applyLogin(client, server.reader());
        client.Hostname = QStringLiteral("%1:%2").arg(host).arg(server.port());
        QStringList errors;
        client.OnConnectError = [&](QObject*, const QString& msg) { errors << msg; };
        client.Connect();
        if (!error.isEmpty()) {
            QCOMPARE(errors, QStringList{error});
            QVERIFY(!client.Connected());
            return;
        }
        QCOMPARE(errors, QStringList());
        QVERIFY(client.Connected());
        QVERIFY(!status(client, "Ssl_cipher").isEmpty());
        // "VERSION" or "VERSION:CIPHER"
        if (!tlsVersion.isEmpty())
            QCOMPARE(status(client, "Ssl_version"), tlsVersion.section(u':', 0, 0));
        if (tlsVersion.contains(u':'))
            QCOMPARE(status(client, "Ssl_cipher"), tlsVersion.section(u':', 1));
    }
};

QTEST_GUILESS_MAIN(TestClientTls)
#include "tst_clienttls.moc"
