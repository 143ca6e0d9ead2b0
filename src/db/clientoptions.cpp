#include "db/clientoptions.h"

#include "base/errors.h"
#include "base/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <openssl/ssl.h>

namespace {

// Certificates, keys and revocation lists are checked by reading them whole; the limit only
// keeps a planted huge file from filling the memory.
constexpr qint64 kMaxTlsFileBytes = 16 * 1024 * 1024;

// Pairs an option's name with the member that takes its value, so that one loop can fill the text
// options.
struct TextOption {
    const char* name;
    QByteArray ClientTlsOptions::*field;
};

// Names are written with "-", because the parser turns "_" into "-" before comparing. A new row
// also needs its name in the list of the "is not an option" message, and a path needs a row in the
// checks of readClientOptions.
constexpr TextOption kTextOptions[] = {
    {"ssl-ca", &ClientTlsOptions::ca},         {"ssl-capath", &ClientTlsOptions::caPath},
    {"ssl-cert", &ClientTlsOptions::cert},     {"ssl-key", &ClientTlsOptions::key},
    {"ssl-crl", &ClientTlsOptions::crl},       {"ssl-crlpath", &ClientTlsOptions::crlPath},
    {"ssl-cipher", &ClientTlsOptions::cipher}, {"tls-version", &ClientTlsOptions::tlsVersion},
};
constexpr const char* kVerifyOption = "ssl-verify-server-cert";

// A "#" outside quotes ends the line, as the MySQL reader has it: inside quotes a backslash
// keeps the next quote from closing them.
QByteArray withoutComment(const QByteArray& line)
{
    char quote = 0;
    bool escaped = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        // A quote of the other kind inside a quoted part is plain text. A quote left open runs to
        // the end of the line, so a "#" after it is kept.
        if ((c == '\'' || c == '"') && !escaped) {
            if (!quote)
                quote = c;
            else if (quote == c)
                quote = 0;
        }
        if (!quote && c == '#')
            return line.left(i);
        // An escaped backslash does not escape in turn: in "a\\" # x the second backslash clears
        // the flag, the quote closes and the "#" starts a comment.
        escaped = quote && c == '\\' && !escaped;
    }
    return line;
}

// Matching quotes around the value are dropped; \n \t \r \b \s \" \' \\ are replaced, any other
// backslash is kept with the character after it.
QByteArray unescapedValue(QByteArray value)
{
    // The size test keeps a value that is a single quote character from counting as both its
    // opening and its closing quote.
    if (value.size() > 1 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // Taking the next character here moves the index past it, so \\n gives a backslash and an
        // "n", not a line feed.
        const char next = value.at(++i);
        switch (next) {
        case 'n':
            out.append('\n');
            break;
        case 't':
            out.append('\t');
            break;
        case 'r':
            out.append('\r');
            break;
        case 'b':
            out.append('\b');
            break;
        case 's':
            out.append(' ');
            break;
        case '"':
        case '\'':
        case '\\':
            out.append(next);
            break;
        default:
            out.append('\\');
            out.append(next);
            break;
        }
    }
    return out;
}

// Whether the TLS library knows each cipher of an ssl-cipher list, by the names its TLS 1.3
// suites ("TLS_AES_…") and its TLS 1.2 ciphers go by. Words that exclude or order ("!aNULL",
// "@STRENGTH") choose no cipher of their own and are left to the library.
bool knownCiphers(const QByteArray& list)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return true; // nothing to ask: the handshake will tell
    bool known = true;
    for (const QByteArray& word : list.split(':')) {
        const QByteArray name = word.trimmed();
        if (name.isEmpty() || name.startsWith('!') || name.startsWith('-') || name.startsWith('+') ||
            name.startsWith('@'))
            continue;
        const bool suite = name.startsWith("TLS_");
        if ((suite ? SSL_CTX_set_ciphersuites(ctx, name.constData())
                   : SSL_CTX_set_cipher_list(ctx, name.constData())) != 1) {
            known = false;
            break;
        }
    }
    SSL_CTX_free(ctx);
    return known;
}

QString quoted(const QByteArray& text)
{
    return QLatin1Char('"') + QString::fromUtf8(text) + QLatin1Char('"');
}

} // namespace

ClientOptionsResult parseClientOptions(const QByteArray& text, const QString& fileName)
{
    ClientOptionsResult result;
    const QString prefix = QStringLiteral("Client option file %1").arg(fileName);
    if (text.contains('\0')) {
        result.error = prefix + QStringLiteral(" holds a NUL byte");
        return result;
    }
    QByteArray group;
    bool inGroup = false;
    int lineNumber = 0;
    // Where each option was given last, to name its line when it is refused as a whole.
    QHash<QByteArray, int> lineOf;
    // A byte order mark, as editors on some systems write one, is no part of the first line.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    for (const QByteArray& rawLine : body.split('\n')) {
        ++lineNumber;
        const auto refuse = [&](const QString& what) {
            result.error = prefix + QStringLiteral(", line %1: ").arg(lineNumber) + what;
        };
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        if (line.startsWith('!')) {
            refuse(QStringLiteral("%1 is not followed; write the options in this file")
                       .arg(quoted(line.split(' ').first())));
            return result;
        }
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            if (close < 0 || !withoutComment(line.mid(close + 1)).trimmed().isEmpty()) {
                refuse(QStringLiteral("%1 is not a group line such as [orvane]").arg(quoted(line)));
                return result;
            }
            group = line.mid(1, close - 1).trimmed();
            inGroup = group.compare("orvane", Qt::CaseInsensitive) == 0;
            continue;
        }
        const QByteArray option = withoutComment(line).trimmed();
        const qsizetype equals = option.indexOf('=');
        const QByteArray spelled = (equals < 0 ? option : option.left(equals)).trimmed();
        if (!inGroup) {
            refuse(QStringLiteral("%1 stands %2; only the [orvane] group is read")
                       .arg(quoted(spelled), group.isNull() ? QStringLiteral("before any group")
                                                            : QStringLiteral("in [%1]").arg(QString::fromUtf8(group))));
            return result;
        }
        const QByteArray name = QByteArray(spelled).replace('_', '-');
        const bool hasValue = equals >= 0;
        const QByteArray value = hasValue ? unescapedValue(option.mid(equals + 1).trimmed()) : QByteArray();

        if (name == kVerifyOption) {
            const QByteArray word = value.toLower();
            if (!hasValue || word == "1" || word == "on" || word == "true") {
                result.options.verifyServerCert = true;
            } else if (word == "0" || word == "off" || word == "false") {
                result.options.verifyServerCert = false;
            } else {
                refuse(QStringLiteral("%1 takes 1, 0, ON, OFF, TRUE or FALSE, not %2")
                           .arg(QString::fromUtf8(spelled), quoted(value)));
                return result;
            }
            continue;
        }
        bool known = false;
        for (const TextOption& entry : kTextOptions) {
            if (name != entry.name)
                continue;
            known = true;
            if (value.isEmpty()) {
                refuse(QStringLiteral("%1 needs a value").arg(QString::fromUtf8(spelled)));
                return result;
            }
            result.options.*entry.field = value;
            lineOf.insert(name, lineNumber);
        }
        if (!known) {
            refuse(QStringLiteral("%1 is not an option Orvane reads (ssl-ca, ssl-capath, ssl-cert, ssl-key, "
                                  "ssl-crl, ssl-crlpath, ssl-cipher, tls-version, ssl-verify-server-cert)")
                       .arg(quoted(spelled)));
            return result;
        }
    }

    // What the library would otherwise reject late or, worse, quietly ignore.
    const ClientTlsOptions& options = result.options;
    const auto refuseAt = [&](const char* option, const QString& what) {
        result.error = prefix + QStringLiteral(", line %1: ").arg(lineOf.value(option)) + what;
        return result;
    };
    if (options.verifyServerCert && options.ca.isEmpty() && options.caPath.isEmpty()) {
        result.error = prefix + QStringLiteral(": ssl-verify-server-cert is on, but no ssl-ca or ssl-capath "
                                               "names the CA to check the server's certificate against");
        return result;
    }
    // The library uses a client certificate only with its key, and the key only with it.
    if (!options.cert.isEmpty() && options.key.isEmpty())
        return refuseAt("ssl-cert", QStringLiteral("ssl-cert needs ssl-key, the key of that certificate"));
    if (!options.key.isEmpty() && options.cert.isEmpty())
        return refuseAt("ssl-key", QStringLiteral("ssl-key needs ssl-cert, the certificate of that key"));
    // Revoked certificates are looked up only while the server's certificate is checked against a CA.
    for (const char* crl : {"ssl-crl", "ssl-crlpath"}) {
        if (lineOf.contains(crl) && options.ca.isEmpty() && options.caPath.isEmpty())
            return refuseAt(crl, QStringLiteral("%1 takes effect only with ssl-ca or ssl-capath, which name the CA "
                                                "the server's certificate is checked against")
                                     .arg(QLatin1String(crl)));
    }
    if (!options.cipher.isEmpty() && !knownCiphers(options.cipher))
        return refuseAt(
            "ssl-cipher",
            QStringLiteral("ssl-cipher %1 names a cipher the TLS library does not know").arg(quoted(options.cipher)));
    // ssl-cipher chooses TLS 1.2 ciphers; TLS 1.3 has suites of its own ("TLS_AES_…"), which a
    // server of TLS 1.3 would use whatever a list of TLS 1.2 names says.
    if (!options.cipher.isEmpty() && options.tlsVersion.trimmed() != "TLSv1.2") {
        for (const QByteArray& cipher : options.cipher.split(':')) {
            if (!cipher.trimmed().startsWith("TLS_"))
                return refuseAt("ssl-cipher",
                                QStringLiteral("ssl-cipher %1 chooses among TLS 1.2 ciphers only, and a server "
                                               "of TLS 1.3 would use its own: add tls-version=TLSv1.2")
                                    .arg(quoted(options.cipher)));
        }
    }
    if (!options.tlsVersion.isEmpty()) {
        for (const QByteArray& version : options.tlsVersion.split(',')) {
            const QByteArray v = version.trimmed();
            if (v != "TLSv1.2" && v != "TLSv1.3") {
                result.error = prefix + QStringLiteral(": tls-version takes TLSv1.2, TLSv1.3 or both, not %1")
                                            .arg(quoted(options.tlsVersion));
                return result;
            }
        }
    }
    return result;
}

ClientOptionsResult readClientOptions(const QString& path)
{
    ClientOptionsResult result;
    const QString prefix = QStringLiteral("Client option file %1").arg(path);
    QByteArray text;
    try {
        text = readWholeFile(path, kMaxClientOptionFileBytes);
    } catch (const EInOutError& e) {
        if (e.code() != 2) // a file that is not there asks for nothing
            result.error = prefix + QStringLiteral(" cannot be read: ") + e.text();
        return result;
    }
    result = parseClientOptions(text, path);
    if (!result.error.isEmpty())
        return result;

    // The library would stall on a FIFO named here, or refuse only at the handshake with a text
    // that does not name the file; a CRL it cannot read it would not apply at all.
    const ClientTlsOptions& options = result.options;
    const std::pair<const char*, const QByteArray*> files[] = {
        {"ssl-ca", &options.ca}, {"ssl-cert", &options.cert}, {"ssl-key", &options.key}, {"ssl-crl", &options.crl}};
    for (const auto& [name, value] : files) {
        if (value->isEmpty())
            continue;
        if (QFileInfo(QFile::decodeName(*value)).isDir()) {
            result.error = prefix + QStringLiteral(": %1 %2 is a folder, not a file%3")
                                        .arg(QLatin1String(name), quoted(*value),
                                             QLatin1String(name) == QLatin1String("ssl-ca")
                                                 ? QStringLiteral(" (ssl-capath names a folder of CA certificates)")
                                                 : QString());
            return result;
        }
        try {
            (void)readWholeFile(QFile::decodeName(*value), kMaxTlsFileBytes);
        } catch (const EInOutError& e) {
            result.error =
                prefix +
                QStringLiteral(": %1 %2 cannot be read: %3").arg(QLatin1String(name), quoted(*value), e.text());
            return result;
        }
    }
    const std::pair<const char*, const QByteArray*> folders[] = {{"ssl-capath", &options.caPath},
                                                                 {"ssl-crlpath", &options.crlPath}};
    for (const auto& [name, value] : folders) {
        if (value->isEmpty())
            continue;
        const QFileInfo folder(QFile::decodeName(*value));
        if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
            result.error =
                prefix +
                QStringLiteral(": %1 %2 is not a folder that can be read").arg(QLatin1String(name), quoted(*value));
            return result;
        }
    }
    return result;
}
