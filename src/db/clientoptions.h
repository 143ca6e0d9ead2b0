#pragma once

#include <QByteArray>
#include <QString>

// The TLS options of the client option file's [orvane] group. Orvane reads that file itself and
// hands each option to the client library explicitly: the library's own reader takes a bare
// "ssl-verify-server-cert" line for off, so the documented way to switch on certificate checks
// would connect unchecked.
struct ClientTlsOptions {
    QByteArray ca;                 // ssl-ca: file of the CA certificates to trust
    QByteArray caPath;             // ssl-capath: folder of them
    QByteArray cert;               // ssl-cert: the client's own certificate
    QByteArray key;                // ssl-key: its key
    QByteArray crl;                // ssl-crl: file of revoked certificates
    QByteArray crlPath;            // ssl-crlpath: folder of them
    QByteArray cipher;             // ssl-cipher
    QByteArray tlsVersion;         // tls-version: "TLSv1.2", "TLSv1.3" or both, comma separated
    bool verifyServerCert = false; // ssl-verify-server-cert

    bool operator==(const ClientTlsOptions&) const = default;
};

// What the file asks for; error is empty unless it is refused, and then tells why.
struct ClientOptionsResult {
    ClientTlsOptions options;
    QString error;
};

// The largest client option file read; a larger one is refused.
inline constexpr qint64 kMaxClientOptionFileBytes = 64 * 1024;

// Reads the text of a client option file with MySQL's option-file rules: "[group]" lines,
// comments after "#" anywhere outside quotes and ";" at the start of a line, "name", "name=value"
// with blanks around "=", "-" and "_" alike in names, a value in matching quotes, backslash
// escapes. Only the [orvane] group may hold options, and only those of ClientTlsOptions; a bare
// boolean is on, and a boolean takes 1/0, ON/OFF or TRUE/FALSE in any letter case. Anything else
// is refused with the line it stands on. fileName only names the file in messages.
ClientOptionsResult parseClientOptions(const QByteArray& text, const QString& fileName);

// Reads the file at path (a regular file of at most kMaxClientOptionFileBytes, opened without
// blocking), parses it, and refuses options that would not take effect: verification without a
// CA, a file or folder named that cannot be read. A file that is not there asks for nothing.
ClientOptionsResult readClientOptions(const QString& path);
