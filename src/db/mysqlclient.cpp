#include "db/mysqlclient.h"

#include "base/privatefolder.h"
#include "base/sockets.h"
#include "db/clientoptions.h"
#include "db/clientwait.h"

#include <errmsg.h>
#include <mysql.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

constexpr int kMaxErrorLength = 200;
constexpr int kMaxTaskNameLength = 40;
// The largest packet, and so the largest row, the library takes (its default is 1 GB); a game
// database's rows are a few hundred bytes. The library tells a larger one as a lost connection.
constexpr unsigned long kMaxPacket = 16 * 1024 * 1024;

// Logins whose password never crosses the network as it is: challenge and response, or
// encrypted (by TLS, or else by the server's key). Clear text ("mysql_clear_password",
// "dialog") is refused even over TLS: without a certificate check, anything answering at a
// mistyped host can offer TLS as well.
constexpr const char* kAllowedLogins =
    "mysql_native_password,client_ed25519,caching_sha2_password,sha256_password,auth_gssapi_client";

QString clientError(MYSQL* mysql)
{
    return QString::fromUtf8(mysql_error(mysql)).left(kMaxErrorLength);
}

// A failure of the client's own side (lost, timed out, TLS broken), not a refusal by the server.
bool clientSideError(unsigned code)
{
    return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || code >= CER_MIN_ERROR;
}

QString secondsText(int seconds)
{
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

// The library's non-blocking calls run on a stack of their own; the TLS handshake runs there
// too and needs more than the library's default.
constexpr size_t kNonBlockingStack = 256 * 1024;

// False when the connection cannot work without blocking (no memory for its stack).
bool setOptions(MYSQL* mysql, const TmySQLClient& client, const DatabaseAddress& address, const ClientTlsOptions& tls)
{
    if (mysql_optionsv(mysql, MYSQL_OPT_NONBLOCK, &kNonBlockingStack) != 0)
        return false;
    // The library's limits hold for each read or write; Connect and Execute hold the same
    // numbers for the whole connect and the whole statement.
    const unsigned connectTimeout = unsigned(std::max(1, client.ConnectTimeout));
    const unsigned readTimeout = unsigned(std::max(1, client.ReadTimeout));
    const unsigned writeTimeout = unsigned(std::max(1, client.WriteTimeout));
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    // A statement that lost its connection must never be sent a second time behind our back.
    const my_bool reconnect = 0;
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, kAllowedLogins);
    mysql_optionsv(mysql, MYSQL_OPT_MAX_ALLOWED_PACKET, &kMaxPacket);
    // TLS whenever the server offers it, so that statements and results to a database on
    // another host are not readable on the way; a server without TLS is still used unless the
    // operator's client option file asks for the certificate to be checked.
    const my_bool useTls = 1;
    const my_bool verify = tls.verifyServerCert ? 1 : 0;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &useTls);
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    const std::pair<mysql_option, const QByteArray*> texts[] = {
        {MYSQL_OPT_SSL_CA, &tls.ca},         {MYSQL_OPT_SSL_CAPATH, &tls.caPath},
        {MYSQL_OPT_SSL_CERT, &tls.cert},     {MYSQL_OPT_SSL_KEY, &tls.key},
        {MYSQL_OPT_SSL_CRL, &tls.crl},       {MYSQL_OPT_SSL_CRLPATH, &tls.crlPath},
        {MYSQL_OPT_SSL_CIPHER, &tls.cipher}, {MARIADB_OPT_TLS_VERSION, &tls.tlsVersion}};
    for (const auto& [option, value] : texts) {
        if (!value->isEmpty())
            mysql_optionsv(mysql, option, value->constData());
    }
    // A port written in the setting means TCP; "localhost" would otherwise take the local socket.
    if (address.portGiven) {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &tcp);
    }
    // No option file goes to the library: it would read client.cnf's bare boolean as off, and
    // the user's general ~/.my.cnf is not ours to follow.
    return true;
}

} // namespace

QString clientOptionFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvane/client.cnf");
}

std::optional<DatabaseAddress> parseDatabaseAddress(const QString& hostSetting, int defaultPort)
{
    DatabaseAddress address{hostSetting, defaultPort, false};
    QString portText;
    if (hostSetting.startsWith(u'[')) {
        const qsizetype close = hostSetting.indexOf(u']');
        if (close < 2)
            return std::nullopt;
        address.host = hostSetting.mid(1, close - 1);
        const QString rest = hostSetting.mid(close + 1);
        if (rest.isEmpty())
            return address;
        if (!rest.startsWith(u':'))
            return std::nullopt;
        portText = rest.mid(1);
    } else {
        // Two colons or more: a bare IPv6 address, which names no port.
        if (hostSetting.count(u':') != 1)
            return address;
        const qsizetype colon = hostSetting.indexOf(u':');
        address.host = hostSetting.left(colon);
        portText = hostSetting.mid(colon + 1);
        if (address.host.isEmpty())
            return std::nullopt;
    }
    if (portText.isEmpty() || portText.size() > 5)
        return std::nullopt;
    for (const QChar c : portText) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int port = portText.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    address.port = port;
    address.portGiven = true;
    return address;
}

QString badHostSettingMessage(const QString& hostSetting)
{
    return QStringLiteral("DB Hostname (hostname) \"%1\" is not a host, host:port or [IPv6 address]:port "
                          "with a port from 1 to 65535")
        .arg(hostSetting);
}

// A whole result, copied out of the library's buffers row by row as it arrives, so that its size
// is counted (and bounded) as it grows: every field's bytes back to back, and where each ends.
struct TmySQLClientQuery::Result {
    QStringList names;
    int rows = 0;
    int columns = 0;
    QByteArray data;
    // Per field, row by row: its end in data, with kNull set for a NULL field.
    std::vector<std::uint32_t> ends;
    static constexpr std::uint32_t kNull = 0x80000000u;
    // Names already resolved, as the caller spelled them; a lookup reads the same few
    // names on every row, and this spares the case-insensitive scan.
    mutable std::vector<std::pair<QString, int>> resolved;

    // What the result takes in memory, as the limit counts it.
    qint64 size() const { return data.size() + qint64(ends.size() * sizeof(std::uint32_t)); }

    int column(const QString& name) const
    {
        for (const auto& [spelled, index] : resolved) {
            if (spelled == name)
                return index;
        }
        int found = -1;
        for (int i = 0; i < columns; ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (resolved.size() < 16)
            resolved.emplace_back(name, found);
        return found;
    }

    // The cell, or nullptr with size 0 for NULL and every out-of-range case.
    const char* cell(int row, const QString& name, std::uint32_t* length) const
    {
        *length = 0;
        if (row < 0 || row >= rows)
            return nullptr;
        const int col = column(name);
        if (col < 0)
            return nullptr;
        const std::size_t index = std::size_t(row) * std::size_t(columns) + std::size_t(col);
        const std::uint32_t end = ends[index];
        if (end & kNull)
            return nullptr;
        const std::uint32_t start = index ? ends[index - 1] & ~kNull : 0;
        *length = end - start;
        return data.constData() + start;
    }
};

void TmySQLClientQuery::Clear()
{
    m_result.reset();
}

void TmySQLClientQuery::Add(const QString& sql, const QString& taskName, TmySQLClientTask_OnComplete onComplete,
                            TmySQLClientTask_OnError onError)
{
    m_owner->m_queue.append({sql, taskName.left(kMaxTaskNameLength), std::move(onComplete), std::move(onError)});
}

int TmySQLClientQuery::RowCount() const
{
    return m_result ? m_result->rows : 0;
}

bool TmySQLClientQuery::HasField(const QString& fieldName) const
{
    return m_result && m_result->column(fieldName) >= 0;
}

QString TmySQLClientQuery::FieldValue(int row, const QString& fieldName) const
{
    if (!m_result)
        return {};
    std::uint32_t length = 0;
    const char* data = m_result->cell(row, fieldName, &length);
    return data ? QString::fromUtf8(data, qsizetype(length)) : QString();
}

QByteArray TmySQLClientQuery::FieldBytes(int row, const QString& fieldName) const
{
    if (!m_result)
        return {};
    std::uint32_t length = 0;
    const char* data = m_result->cell(row, fieldName, &length);
    return data ? QByteArray(data, qsizetype(length)) : QByteArray();
}

QByteArrayView TmySQLClientQuery::FieldView(int row, const QString& fieldName) const
{
    if (!m_result)
        return {};
    std::uint32_t length = 0;
    const char* data = m_result->cell(row, fieldName, &length);
    return data ? QByteArrayView(data, qsizetype(length)) : QByteArrayView();
}

TmySQLClient::TmySQLClient(QObject* parent) : QObject(parent), m_wait(std::make_unique<ClientWait>()) {}

TmySQLClient::~TmySQLClient()
{
    // The end of the program: queued requests are dropped, no event fires.
    m_queue.clear();
    m_query.reset();
    if (m_mysql)
        mysql_close(m_mysql);
}

void TmySQLClient::Connect()
{
    // Also a connect still under way, from a handler that ran while it waits.
    if (m_busy || Connected())
        return;
    if (m_mysql) {
        // The server closed it (a restart, its idle limit): let it go as Close does.
        m_queue.clear();
        drop();
    }

    // A setting that does not parse is told before anything reaches the network.
    const std::optional<DatabaseAddress> address = parseDatabaseAddress(Hostname, Port);
    if (!address) {
        if (OnConnectError)
            OnConnectError(this, badHostSettingMessage(Hostname));
        return;
    }
    // Client options that others could have planted would choose the certificate, the login and
    // where the library loads plugins from; going on without them would drop the checks the
    // operator switched on. So such a file is not read, and nothing is connected.
    if (const QString optionFile = clientOptionFile(); QFileInfo::exists(optionFile)) {
        const QString folder = QFileInfo(optionFile).absolutePath();
        if (const QString why = whyFolderNotPrivate(folder); !why.isEmpty()) {
            if (OnConnectError)
                OnConnectError(
                    this, QStringLiteral("%1 not read: the folder %2 %3 (chmod 700 %2)").arg(optionFile, folder, why));
            return;
        }
    }
    // So is a client option file whose TLS options would not take effect as written.
    const ClientOptionsResult clientOptions = readClientOptions(clientOptionFile());
    if (!clientOptions.error.isEmpty()) {
        if (OnConnectError)
            OnConnectError(this, clientOptions.error);
        return;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql || !setOptions(mysql, *this, *address, clientOptions.options)) {
        if (mysql)
            mysql_close(mysql);
        if (OnConnectError)
            OnConnectError(this, QStringLiteral("Out of memory"));
        return;
    }
    // Empty settings go to the library as empty texts, never as absent values.
    const QByteArray host = address->host.toUtf8();
    const QByteArray user = Username.toUtf8();
    QByteArray password = Password.toUtf8();
    const QByteArray database = Database.toUtf8();
    // The whole connect, the TLS handshake and the login included, is held to ConnectTimeout:
    // a server that sends its greeting a byte at a time cannot keep the window waiting longer.
    const int limit = std::max(1, ConnectTimeout);
    MYSQL* opened = nullptr;
    bool timedOut = false;
    m_wait->eventLoop = WaitInEventLoop;
    m_wait->cancelled = false;
    setBusy(true);
    {
        Deadline deadline(limit);
        opened = runUntil<MYSQL*>(
            mysql, *m_wait, deadline,
            [&](MYSQL** ret) {
                return mysql_real_connect_start(ret, mysql, host.constData(), user.constData(), password.constData(),
                                                database.constData(), unsigned(address->port), nullptr, Capabilities);
            },
            [&](MYSQL** ret, int status) { return mysql_real_connect_cont(ret, mysql, status); });
        timedOut = deadline.passed();
    }
    password.fill('\0');
    setBusy(false);
    if (std::exchange(m_wait->cancelled, false)) {
        mysql_close(mysql);
        return;
    }
    QString failure;
    if (!opened) {
        // The library's own text for a time limit names a meaningless system error.
        failure = timedOut && clientSideError(mysql_errno(mysql))
                      ? QStringLiteral("Connecting to server on '%1' timed out after %2")
                            .arg(address->host, secondsText(limit))
                      : clientError(mysql);
        // What the library says when the login's answer is no packet it can read.
        if (!timedOut && mysql_errno(mysql) == CR_SERVER_LOST &&
            failure.startsWith(QLatin1String("Can't connect to server (")))
            failure = QStringLiteral("The server on '%1' answered the login with something that is not a MariaDB "
                                     "or MySQL answer")
                          .arg(address->host);
    } else if (clientOptions.options.verifyServerCert && !mysql_get_ssl_cipher(mysql)) {
        // The library refuses that already; a checked certificate means nothing without TLS.
        failure = QStringLiteral("The server on '%1' answered without TLS, and the client option file asks for "
                                 "its certificate to be checked")
                      .arg(address->host);
    }
    if (!failure.isEmpty()) {
        mysql_close(mysql);
        if (OnConnectError)
            OnConnectError(this, failure);
        return;
    }
    m_mysql = mysql;
    ++m_opened;
    m_lostMessage.clear();
    m_query.reset(new TmySQLClientQuery(this));
    // Copied: the handler may replace OnConnect or Close the connection while it runs.
    if (auto handler = OnConnect)
        handler(this);
}

void TmySQLClient::Close()
{
    m_queue.clear();
    // The library is inside a call on this connection: it is let go once that call is back.
    if (m_busy)
        Cancel();
    else if (m_mysql)
        drop();
}

void TmySQLClient::Cancel()
{
    if (!m_busy)
        return;
    m_wait->cancelled = true;
    if (m_wait->loop)
        m_wait->loop->quit();
}

void TmySQLClient::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void TmySQLClient::drop()
{
    m_query.reset();
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

bool TmySQLClient::serverClosed() const
{
    const qintptr fd = qintptr(mysql_get_socket(m_mysql));
    if (!isSocket(fd))
        return true;
    // Between statements the server owes nothing: whatever is readable is its goodbye, the end
    // of the stream or the error it sends as it closes an idle connection. No round trip.
    short happened = 0;
    bool interrupted = false;
    return waitForSocket(fd, SocketReadable, 0, happened, interrupted) > 0;
}

void TmySQLClient::Execute()
{
    // Each request leaves the queue before it runs: its routines may queue more and run a
    // nested Execute, which takes them in turn; this loop then finds what is left. A handler
    // that runs while a statement waits leaves its requests queued for the loop that waits.
    if (m_busy)
        return;
    while (!m_queue.isEmpty()) {
        const Request request = m_queue.takeFirst();
        if (m_mysql)
            runRequest(request);
        else if (request.onError)
            request.onError(this, m_lostMessage); // queued behind a statement that lost the connection
    }
}

namespace {

// Reads the rows of the result the statement brings, each as it arrives, into result (or only
// counts them when result is null), within the deadline and the limits. Empty on success, else
// the limit's text; a failure of the connection leaves mysql_errno set.
QString readRows(MYSQL* mysql, MYSQL_RES* res, ClientWait& control, Deadline& deadline,
                 TmySQLClientQuery::Result* result, const TmySQLClient& limits,
                 const std::function<void(qint64)>& progress)
{
    const unsigned columns = mysql_num_fields(res);
    qint64 rows = 0;
    qint64 bytes = 0;
    for (;;) {
        const MYSQL_ROW row = runUntil<MYSQL_ROW>(
            mysql, control, deadline, [&](MYSQL_ROW* ret) { return mysql_fetch_row_start(ret, res); },
            [&](MYSQL_ROW* ret, int status) { return mysql_fetch_row_cont(ret, res, status); });
        if (!row)
            return {};
        const unsigned long* lengths = mysql_fetch_lengths(res);
        ++rows;
        if (progress && rows % TmySQLClient::RowsTold == 0)
            progress(rows);
        // Each field costs its bytes and its place in the index.
        bytes += qint64(columns * sizeof(std::uint32_t));
        for (unsigned i = 0; i < columns; ++i)
            bytes += qint64(lengths[i]);
        if (rows > limits.MaxResultRows)
            return QStringLiteral("The server sent more than %1 rows for one statement, far more than a game "
                                  "database holds; Orvane stopped reading")
                .arg(limits.MaxResultRows);
        if (bytes > limits.MaxResultBytes)
            return QStringLiteral("The server sent more than %1 MB for one statement, far more than a game "
                                  "database holds; Orvane stopped reading")
                .arg(limits.MaxResultBytes / (1024 * 1024));
        if (!result)
            continue;
        for (unsigned i = 0; i < columns; ++i) {
            if (row[i])
                result->data.append(row[i], qsizetype(lengths[i]));
            result->ends.push_back(std::uint32_t(result->data.size()) |
                                   (row[i] ? 0 : TmySQLClientQuery::Result::kNull));
        }
        ++result->rows;
    }
}

} // namespace

void TmySQLClient::runRequest(const Request& request)
{
    const QByteArray sql = request.sql.toUtf8();
    MYSQL* const mysql = m_mysql;
    // The whole statement is held to the limits, not each read or write: sending it to
    // WriteTimeout, and its answer, every row of every result set, to ReadTimeout from the moment
    // it was sent. Past a limit the library fails the statement as it fails a lost connection,
    // with its own text, which the user guide shows.
    bool ok = false;
    m_wait->eventLoop = WaitInEventLoop;
    m_wait->cancelled = false;
    setBusy(true);
    {
        Deadline sending(WriteTimeout);
        ok = runUntil<int>(
                 mysql, *m_wait, sending,
                 [&](int* ret) {
                     return mysql_send_query_start(ret, mysql, sql.constData(), (unsigned long)sql.size());
                 },
                 [&](int* ret, int status) { return mysql_send_query_cont(ret, mysql, status); }) == 0;
    }
    // Ended before any routine runs: a routine may wait on the user, and the statements it runs
    // hold deadlines of their own.
    std::optional<Deadline> answering(std::in_place, ReadTimeout);
    Deadline& answer = *answering;
    if (ok)
        ok = !runUntil<my_bool>(
            mysql, *m_wait, answer, [&](my_bool* ret) { return mysql_read_query_result_start(ret, mysql); },
            [&](my_bool* ret, int status) { return mysql_read_query_result_cont(ret, mysql, status); });
    // Rows are read one by one rather than stored by the library, so that a result that never
    // ends is stopped at the limits instead of filling the memory.
    QString tooLarge;
    std::shared_ptr<TmySQLClientQuery::Result> result;
    const auto read = [&](TmySQLClientQuery::Result* into) {
        MYSQL_RES* res = mysql_use_result(mysql);
        if (!res)
            return false;
        if (into) {
            into->columns = int(mysql_num_fields(res));
            const MYSQL_FIELD* fields = mysql_fetch_fields(res);
            for (int i = 0; i < into->columns; ++i)
                into->names.append(QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length)));
        }
        // Only a window that waits in its event loop can show the count as it grows.
        std::function<void(qint64)> progress;
        if (WaitInEventLoop)
            progress = [this](qint64 rows) { emit rowsReceived(rows); };
        tooLarge = readRows(mysql, res, *m_wait, answer, into, *this, progress);
        const bool whole = tooLarge.isEmpty() && !mysql_errno(mysql);
        // Rows left unread would be read to their end by the library on release; past a limit
        // there is no end to wait for.
        if (!whole)
            shutDownSocket(qintptr(mysql_get_socket(mysql)));
        mysql_free_result(res);
        return whole;
    };
    if (ok) {
        result = std::make_shared<TmySQLClientQuery::Result>();
        ok = read(result.get());
    }
    if (ok) {
        // Statements here yield one result set; any further ones are read and dropped so that the
        // connection stays in step. One lost on the way fails the statement.
        int more = 0;
        while (ok && (more = runUntil<int>(
                          mysql, *m_wait, answer, [&](int* ret) { return mysql_next_result_start(ret, mysql); },
                          [&](int* ret, int status) { return mysql_next_result_cont(ret, mysql, status); })) == 0) {
            if (mysql_field_count(mysql) > 0)
                ok = read(nullptr);
        }
        if (more > 0 && clientSideError(mysql_errno(mysql)))
            ok = false;
    }
    answering.reset();
    setBusy(false);
    if (std::exchange(m_wait->cancelled, false)) {
        // Abandoned halfway, the connection is out of step with the server: it counts as closed,
        // and what was queued behind goes without a word, as the statement does.
        m_queue.clear();
        m_lostMessage.clear();
        drop();
        return;
    }
    if (!ok) {
        const unsigned code = mysql_errno(mysql);
        QString msg = !tooLarge.isEmpty() ? tooLarge : clientError(mysql);
        if (msg.isEmpty())
            msg = QStringLiteral("The statement returned no result set");
        // A failure of the client's own side leaves the connection out of step with the server;
        // the server's refusals leave it usable.
        if (!tooLarge.isEmpty() || clientSideError(code) || serverClosed()) {
            // Counts as closed from now on; the next Connect opens it anew.
            m_lostMessage = msg;
            drop();
        } else if (m_query) {
            m_query->Clear();
        }
        if (request.onError)
            request.onError(this, msg);
        return;
    }

    if (!m_query)
        return;
    m_query->m_result = std::move(result);
    if (request.onComplete)
        request.onComplete(this);
}

TmySQLClientQuery* TmySQLClient::Query() const
{
    return m_query.get();
}

bool TmySQLClient::Connected() const
{
    // While a statement is out, what the socket holds is its answer, not a goodbye.
    return m_mysql && (m_busy || !serverClosed());
}
