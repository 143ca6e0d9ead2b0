// The client option file as Orvane reads it: MySQL's option-file rules for the [orvane] group,
// and the refusals of a file whose TLS options would not take effect as written.

#include "db/clientoptions.h"
#include "plantedfiles.h"
#include "testfiles.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The expected result of a file that names this CA and switches the check on. The other members
// keep their defaults, so the comparison of whole structs in parses() also notices an option that
// was set without being asked for.
ClientTlsOptions checked(const QByteArray& ca)
{
    ClientTlsOptions o;
    o.ca = ca;
    o.verifyServerCert = true;
    return o;
}

} // namespace

// Lets a data column hold the struct, since addColumn() and QFETCH find a type through its
// meta-type. The macro has to stand outside any namespace and ahead of its first use in
// parses_data().
Q_DECLARE_METATYPE(ClientTlsOptions)

class TestClientOptions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row.
    // Rename both together, or QFETCH finds no column to fetch.
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void namedFilesMustBeReadable_data();
    void namedFilesMustBeReadable();
};

// Accepted texts, each with the complete set of options it must give. Most rows write the same two
// options in another way, so they share the results "on" and "off", which differ in
// verifyServerCert alone.
void TestClientOptions::parses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ClientTlsOptions>("expected");
    const ClientTlsOptions on = checked("/etc/ssl/ca.pem");
    ClientTlsOptions off = on;
    off.verifyServerCert = false;

    // An empty text is no error: it gives the default options.
    QTest::newRow("no file text") << QByteArray() << ClientTlsOptions();
    // The form the user guide shows: a bare boolean means on.
    QTest::newRow("bare boolean") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert\n") << on;
    QTest::newRow("=1") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert=1\n") << on;
    // Blanks around the equals sign belong neither to the name nor to the value.
    QTest::newRow("= ON, blanks") << QByteArray("[orvane]\nssl-ca = /etc/ssl/ca.pem\nssl-verify-server-cert = ON\n")
                                  << on;
    // With ON, OFF and false in the neighbouring rows, this shows that the case of a boolean word
    // does not matter.
    QTest::newRow("True") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert=True\n") << on;
    QTest::newRow("=0") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert=0\n") << off;
    QTest::newRow("OFF") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert=OFF\n") << off;
    // The quotes come off before the value is judged as a boolean.
    QTest::newRow("false, quoted") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert='false'\n")
                                   << off;
    // Each option is settled by its own last line: /x.pem gives way to /etc/ssl/ca.pem, and the
    // bare boolean that switched the check on gives way to the later =0.
    QTest::newRow("the last one holds")
        << QByteArray("[orvane]\nssl-verify-server-cert\nssl-ca=/x.pem\nssl-ca=/etc/ssl/ca.pem\n"
                      "ssl-verify-server-cert=0\n")
        << off;
    // Underscores and dashes may be mixed even within one name, as in ssl_verify-server_cert.
    QTest::newRow("_ for -") << QByteArray("[orvane]\nssl_ca=/etc/ssl/ca.pem\nssl_verify-server_cert\n") << on;
    // Covers both comment signs, CR LF line ends, blanks inside and before the brackets, a tab
    // before an option, and comments behind a group, a value and a bare boolean. A carriage return
    // left on the line would end up in the CA path.
    QTest::newRow("comments, blanks, CR LF")
        << QByteArray("# Orvane's TLS\r\n; checked\r\n\r\n  [ orvane ]  # group\r\n\tssl-ca=/etc/ssl/ca.pem  # CA\r\n"
                      "ssl-verify-server-cert # on\r\n")
        << on;
    QTest::newRow("group name in capitals")
        << QByteArray("[ORVANE]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert\n") << on;
    // Groups of other programs pass as long as they hold no option; refuses_data() has the case
    // where one does. The second [orvane] adds to the first: the CA comes from one and the check
    // from the other.
    QTest::newRow("empty groups of others, [orvane] twice")
        << QByteArray(
               "[client]\n[orvane]\nssl-ca=/etc/ssl/ca.pem\n[mysql]\n# nothing\n[orvane]\nssl-verify-server-cert\n")
        << on;
    // The # between the quotes is part of the path, while the one after the closing quote starts a
    // comment.
    QTest::newRow("# inside quotes") << QByteArray("[orvane]\nssl-ca=\"/srv/ca #2/ca.pem\" # the second\n"
                                                   "ssl-verify-server-cert\n")
                                     << checked("/srv/ca #2/ca.pem");
    // Without the C++ escaping the file holds /srv/game\sdb/ca\\.pem. There \s stands for a blank
    // and the double backslash for a single one, which gives "/srv/game db/ca\.pem".
    QTest::newRow("escapes") << QByteArray("[orvane]\nssl-ca='/srv/game\\sdb/ca\\\\.pem'\nssl-verify-server-cert\n")
                             << checked("/srv/game db/ca\\.pem");
    // The file holds \d, which is no escape, so the backslash stays in the path instead of being
    // dropped.
    QTest::newRow("unknown escape kept") << QByteArray("[orvane]\nssl-ca=/srv/\\d/ca.pem\nssl-verify-server-cert\n")
                                         << checked("/srv/\\d/ca.pem");
    // The value opens with a double quote and ends with a single one, so neither is removed and
    // both count as part of the path.
    QTest::newRow("quotes that do not match stay")
        << QByteArray("[orvane]\nssl-ca=\"/srv/ca.pem'\nssl-verify-server-cert\n") << checked("\"/srv/ca.pem'");

    // Every option but ssl-ca, whose member stays empty. The folder in ssl-capath is enough for
    // the check and the revocation lists, which need one of the two. The cipher is a TLS 1.3
    // suite, so it may stand beside a tls-version that allows both versions.
    ClientTlsOptions all;
    all.caPath = "/etc/ssl/certs";
    all.cert = "/etc/orvane/client.pem";
    all.key = "/etc/orvane/client-key.pem";
    all.crl = "/etc/orvane/revoked.pem";
    all.crlPath = "/etc/orvane/crls";
    all.cipher = "TLS_AES_256_GCM_SHA384";
    all.tlsVersion = "TLSv1.2,TLSv1.3";
    all.verifyServerCert = true;
    QTest::newRow("every option") << QByteArray("[orvane]\nssl-capath=/etc/ssl/certs\nssl-cert=/etc/orvane/client.pem\n"
                                                "ssl-key=/etc/orvane/client-key.pem\nssl-crl=/etc/orvane/revoked.pem\n"
                                                "ssl-crlpath=/etc/orvane/crls\n"
                                                "ssl-cipher=TLS_AES_256_GCM_SHA384\n"
                                                "tls-version=TLSv1.2,TLSv1.3\nssl-verify-server-cert\n")
                                  << all;
    // Choosing a cipher needs no CA. The TLS 1.2 cipher passes because tls-version allows nothing
    // newer; refuses_data() holds the same cipher without that line.
    ClientTlsOptions tls12;
    tls12.cipher = "ECDHE-RSA-AES256-GCM-SHA384";
    tls12.tlsVersion = "TLSv1.2";
    QTest::newRow("TLS 1.2 cipher with TLS 1.2 alone")
        << QByteArray("[orvane]\nssl-cipher=ECDHE-RSA-AES256-GCM-SHA384\ntls-version=TLSv1.2\n") << tls12;
    // The three bytes are the UTF-8 byte order mark, which must not count as text before the
    // group. In the literal, the bracket ends the last hex escape, as it is no hex digit.
    QTest::newRow("byte order mark before the group")
        << QByteArray("\xEF\xBB\xBF[orvane]\nssl-ca=/etc/ssl/ca.pem\nssl-verify-server-cert\n") << on;
}

// The error is looked at first, so a text refused by mistake shows the parser's own reason instead
// of a difference in the options.
void TestClientOptions::parses()
{
    QFETCH(QByteArray, text);
    QFETCH(ClientTlsOptions, expected);
    const ClientOptionsResult result = parseClientOptions(text, QStringLiteral("client.cnf"));
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    // These two are compared singly because QCOMPARE prints both values when they differ. The
    // comparison of the whole struct below covers the remaining members but can only say that
    // something differs.
    QCOMPARE(result.options.ca, expected.ca);
    QCOMPARE(result.options.verifyServerCert, expected.verifyServerCert);
    QVERIFY(result.options == expected);
}

// Refused texts, each with the exact message, so a change of wording in the parser has to be
// repeated here. Where a message names a line, lines count from 1 and include group lines and
// comments.
void TestClientOptions::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QByteArray ca = "ssl-ca=/etc/ssl/ca.pem\n";
    QTest::newRow("unknown option")
        << "[orvane]\n" + ca + "ssl-mode=VERIFY_IDENTITY\n"
        << "Client option file client.cnf, line 3: \"ssl-mode\" is not an option Orvane "
           "reads (ssl-ca, ssl-capath, ssl-cert, ssl-key, ssl-crl, ssl-crlpath, ssl-cipher, "
           "tls-version, ssl-verify-server-cert)";
    // The library's prefixes are not taken either: the option would mean something else.
    QTest::newRow("skip- prefix")
        << "[orvane]\n" + ca + "skip-ssl-verify-server-cert\n"
        << "Client option file client.cnf, line 3: \"skip-ssl-verify-server-cert\" is not an "
           "option Orvane reads (ssl-ca, ssl-capath, ssl-cert, ssl-key, ssl-crl, ssl-crlpath, "
           "ssl-cipher, tls-version, ssl-verify-server-cert)";
    QTest::newRow("boolean neither on nor off") << "[orvane]\n" + ca + "ssl-verify-server-cert=yes\n"
                                                << "Client option file client.cnf, line 3: ssl-verify-server-cert "
                                                   "takes 1, 0, ON, OFF, TRUE or FALSE, not \"yes\"";
    // An equals sign with nothing behind it is not the bare form that means on; the empty value is
    // refused like any other wrong word.
    QTest::newRow("boolean left empty")
        << "[orvane]\n" + ca + "ssl-verify-server-cert =\n"
        << "Client option file client.cnf, line 3: ssl-verify-server-cert takes 1, 0, ON, OFF, TRUE or FALSE, not \"\"";
    QTest::newRow("CA without value") << QByteArray("[orvane]\nssl-ca\nssl-verify-server-cert\n")
                                      << "Client option file client.cnf, line 2: ssl-ca needs a value";
    // Once the comment is cut off, nothing is left as the value. The message repeats the name as
    // the file spells it, with the underscore.
    QTest::newRow("CA empty") << QByteArray("[orvane]\nssl_ca= # none\n")
                              << "Client option file client.cnf, line 2: ssl_ca needs a value";
    QTest::newRow("before any group") << ca + "[orvane]\nssl-verify-server-cert\n"
                                      << "Client option file client.cnf, line 1: \"ssl-ca\" stands before any group; "
                                         "only the [orvane] group is read";
    QTest::newRow("in [client]") << "[orvane]\nssl-verify-server-cert\n[client]\n" + ca
                                 << "Client option file client.cnf, line 4: \"ssl-ca\" stands in [client]; only the "
                                    "[orvane] group is read";
    // An include that was passed over in silence would lose the options of the other file, so the
    // directive itself is an error.
    QTest::newRow("!include") << QByteArray("[orvane]\n!include /etc/mysql/tls.cnf\n")
                              << "Client option file client.cnf, line 2: \"!include\" is not followed; write the "
                                 "options in this file";
    QTest::newRow("group not closed") << "[orvane\n" + ca
                                      << "Client option file client.cnf, line 1: \"[orvane\" is not a group line such "
                                         "as [orvane]";
    QTest::newRow("text after the group") << "[orvane] tls\n" + ca
                                          << "Client option file client.cnf, line 1: \"[orvane] tls\" is not a group "
                                             "line such as [orvane]";
    // Joined from pieces because a QByteArray made from a literal ends at the first NUL, which
    // would cut the text short and leave nothing to refuse.
    QTest::newRow("NUL byte") << QByteArray("[orvane]\nssl-ca=/etc/ssl/ca.pem") + '\0' + QByteArray("/x\n")
                              << "Client option file client.cnf holds a NUL byte";
    // The text has a second fault, a certificate without its key. The expected message shows that
    // the missing CA is reported ahead of it.
    QTest::newRow("checks without a CA") << QByteArray("[orvane]\nssl-verify-server-cert\nssl-cert=/c.pem\n")
                                         << "Client option file client.cnf: ssl-verify-server-cert is on, but no "
                                            "ssl-ca or ssl-capath names the CA to check the server's certificate "
                                            "against";
    QTest::newRow("certificate without its key")
        << QByteArray("[orvane]\nssl-ca=/c/ca.pem\nssl-cert=/c/client.pem\n")
        << "Client option file client.cnf, line 3: ssl-cert needs ssl-key, the key of that certificate";
    QTest::newRow("key without its certificate")
        << QByteArray("[orvane]\nssl-key=/c/client-key.pem\nssl-ca=/c/ca.pem\n")
        << "Client option file client.cnf, line 2: ssl-key needs ssl-cert, the certificate of that key";
    QTest::newRow("CRL without a CA") << QByteArray("[orvane]\n# revoked\nssl-crl=/c/revoked.pem\n")
                                      << "Client option file client.cnf, line 3: ssl-crl takes effect only with "
                                         "ssl-ca or ssl-capath, which name the CA the server's certificate is checked "
                                         "against";
    QTest::newRow("CRL folder without a CA") << QByteArray("[orvane]\nssl-crlpath=/c/crls\n")
                                             << "Client option file client.cnf, line 2: ssl-crlpath takes effect only "
                                                "with ssl-ca or ssl-capath, which name the CA the server's certificate "
                                                "is checked against";
    // With no tls-version line TLS 1.3 stays possible, and there this cipher would have no effect.
    QTest::newRow("TLS 1.2 cipher that TLS 1.3 would ignore")
        << QByteArray("[orvane]\nssl-cipher=ECDHE-RSA-AES256-GCM-SHA384\n")
        << "Client option file client.cnf, line 2: ssl-cipher \"ECDHE-RSA-AES256-GCM-SHA384\" chooses among TLS 1.2 "
           "ciphers only, and a server of TLS 1.3 would use its own: add tls-version=TLSv1.2";
    // TLS 1.2 alone is allowed here, so the version rule of the row above is met and only the
    // unknown name can fail.
    QTest::newRow("unknown cipher") << QByteArray("[orvane]\ntls-version=TLSv1.2\nssl-cipher=ECDHE-RSA-AES257-GCM\n")
                                    << "Client option file client.cnf, line 3: ssl-cipher \"ECDHE-RSA-AES257-GCM\" "
                                       "names a cipher the TLS library does not know";
    // The value is a list split at colons. The first suite is known, yet one unknown name refuses
    // the whole list, and the message quotes all of it.
    QTest::newRow("unknown TLS 1.3 suite among known ones")
        << QByteArray("[orvane]\nssl-cipher=TLS_AES_256_GCM_SHA384:TLS_AES_512_GCM\n")
        << "Client option file client.cnf, line 2: ssl-cipher \"TLS_AES_256_GCM_SHA384:TLS_AES_512_GCM\" names a "
           "cipher the TLS library does not know";
    // The second entry lacks the "v" of TLSv1.3. The valid first entry does not save the value.
    QTest::newRow("TLS version the library has no name for")
        << QByteArray("[orvane]\ntls-version=TLSv1.2,TLS1.3\n")
        << "Client option file client.cnf: tls-version takes TLSv1.2, TLSv1.3 or both, not \"TLSv1.2,TLS1.3\"";
}

// Only the message is compared; what the options hold after a refusal is not laid down here.
void TestClientOptions::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QCOMPARE(parseClientOptions(text, QStringLiteral("client.cnf")).error, error);
}

// What the file names must be there and readable, as regular files (or folders), when it is
// read; the file itself too. A file that is not there asks for nothing.
void TestClientOptions::namedFilesMustBeReadable_data()
{
    QTest::addColumn<QByteArray>("text"); // DIR stands for a scratch folder; empty: no client.cnf
    QTest::addColumn<QString>("kind");    // what client.cnf itself is: "file", "fifo", "large"
    QTest::addColumn<QString>("error");   // DIR and FILE stand for the folder and client.cnf
    // With an empty text the test writes no file at all, and reading a path that does not exist
    // must give no error.
    QTest::newRow("no client.cnf") << QByteArray() << "file" << QString();
    // ca.pem serves as CA, certificate and key at once although it holds just a header line, so
    // reading the options checks that the files can be read, not that their contents are valid.
    QTest::newRow("everything there") << QByteArray("[orvane]\nssl-ca=DIR/ca.pem\nssl-capath=DIR\nssl-cert=DIR/ca.pem\n"
                                                    "ssl-key=DIR/ca.pem\nssl-verify-server-cert\n")
                                      << "file" << QString();
    QTest::newRow("CA missing") << QByteArray("[orvane]\nssl-ca=DIR/missing.pem\nssl-verify-server-cert\n") << "file"
                                << "Client option file FILE: ssl-ca \"DIR/missing.pem\" cannot be read: File not found";
    // Opening a FIFO for reading normally waits until someone writes to it, so the kind of file
    // has to be found out without such a wait, or the program would hang.
    QTest::newRow("CA is a FIFO") << QByteArray("[orvane]\nssl-ca=DIR/fifo\nssl-verify-server-cert\n") << "file"
                                  << "Client option file FILE: ssl-ca \"DIR/fifo\" cannot be read: Not a regular file";
    QTest::newRow("key is a folder") << QByteArray("[orvane]\nssl-cert=DIR/ca.pem\nssl-key=DIR\n") << "file"
                                     << "Client option file FILE: ssl-key \"DIR\" is a folder, not a file";
    QTest::newRow("CA is a folder") << QByteArray("[orvane]\nssl-ca=DIR\nssl-verify-server-cert\n") << "file"
                                    << "Client option file FILE: ssl-ca \"DIR\" is a folder, not a file (ssl-capath "
                                       "names a folder of CA certificates)";
    QTest::newRow("CRL missing") << QByteArray("[orvane]\nssl-ca=DIR/ca.pem\nssl-crl=DIR/revoked.pem\n") << "file"
                                 << "Client option file FILE: ssl-crl \"DIR/revoked.pem\" cannot be read: File not "
                                    "found";
    QTest::newRow("CA folder is a file") << QByteArray("[orvane]\nssl-capath=DIR/ca.pem\nssl-verify-server-cert\n")
                                         << "file"
                                         << "Client option file FILE: ssl-capath \"DIR/ca.pem\" is not a folder that "
                                            "can be read";
    // The text of this row is never written, because the FIFO takes the place of client.cnf.
    QTest::newRow("client.cnf a FIFO") << QByteArray("[orvane]\n") << "fifo"
                                       << "Client option file FILE cannot be read: Not a regular file";
    // The text's 9 bytes plus a filling of 65536 make 65545, just over the limit. The filling is a
    // single comment line, so nothing but the size can be refused.
    QTest::newRow("client.cnf over 64 KB") << QByteArray("[orvane]\n") << "large"
                                           << "Client option file FILE cannot be read: File too large (over 65536 "
                                              "bytes)";
}

// Builds a fresh folder for each row, so no client.cnf is left over from the row before, and
// removes it when the row ends.
void TestClientOptions::namedFilesMustBeReadable()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("client.cnf"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("ca.pem")), "-----BEGIN CERTIFICATE-----\n"));
    QVERIFY(plantFifo(dir.filePath(QStringLiteral("fifo"))));
    // The path goes into the file as the bytes of the file system's encoding, while the messages
    // below are compared as QString.
    const QByteArray dirBytes = QFile::encodeName(dir.path());
    if (kind == QLatin1String("fifo"))
        QVERIFY(plantFifo(file));
    else if (kind == QLatin1String("large"))
        QVERIFY(writeFile(file, text + QByteArray(kMaxClientOptionFileBytes, '#')));
    else if (!text.isEmpty())
        QVERIFY(writeFile(file, QByteArray(text).replace("DIR", dirBytes)));

    const ClientOptionsResult result = readClientOptions(file);
    QCOMPARE(result.error,
             QString(error).replace(QLatin1String("FILE"), file).replace(QLatin1String("DIR"), dir.path()));
}

// Runs with a QCoreApplication, so the test needs no display. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestClientOptions)
#include "tst_clientoptions.moc"
