#include "mysqlclient.h"

#include "privatefolder.h"

#include <errmsg.h>
#include <mysql.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <poll.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kMaxErrorLength = 200;
constexpr int kMaxTaskNameLength = 40;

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

void setOptions(MYSQL* mysql, const TmySQLClient& client, const DatabaseAddress& address)
{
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
    // TLS whenever the server offers it, so that statements and results to a database on
    // another host are not readable on the way; a server without TLS is still used.
    const my_bool useTls = 1;
    const my_bool verify = 0;
    mysql_optionsv(mysql, MYSQL_OPT_SSL_ENFORCE, &useTls);
    mysql_optionsv(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    // A port written in the setting means TCP; "localhost" would otherwise take the local socket.
    if (address.portGiven) {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &tcp);
    }
    // The operator's own option file, read when connecting, comes after these and so may switch
    // on certificate checks. Only that file: the user's general ~/.my.cnf is not ours to follow.
    const QString optionFile = clientOptionFile();
    if (QFileInfo(optionFile).isFile()) {
        const QByteArray path = QFile::encodeName(optionFile);
        mysql_optionsv(mysql, MYSQL_READ_DEFAULT_FILE, path.constData());
        mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, "orvane");
    }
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

// A whole stored result. It holds the library's MYSQL_RES, which a stored result makes
// independent of the connection's later statements; the connection releases its Query (and
// with it the last holder of this) before it closes, and nothing else keeps one.
struct TmySQLClientQuery::Result {
    MYSQL_RES* res = nullptr;
    QStringList names;
    int rows = 0;
    int columns = 0;
    // The row last read. Rows are read in order (the lookups go first to last), so a cursor
    // over the stored result serves them without a copy of every row's pointers and lengths;
    // another row is found by seeking.
    mutable int cursor = -1;
    mutable MYSQL_ROW current = nullptr;
    mutable const unsigned long* currentLengths = nullptr;
    // Names already resolved, as the caller spelled them; a lookup reads the same few
    // names on every row, and this spares the case-insensitive scan.
    mutable std::vector<std::pair<QString, int>> resolved;

    ~Result()
    {
        if (res)
            mysql_free_result(res);
    }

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
        if (row != cursor) {
            if (row != cursor + 1)
                mysql_data_seek(res, my_ulonglong(row));
            current = mysql_fetch_row(res);
            currentLengths = current ? mysql_fetch_lengths(res) : nullptr;
            cursor = row;
        }
        if (!current)
            return nullptr;
        const char* data = current[col];
        if (data)
            *length = std::uint32_t(currentLengths[col]);
        return data;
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

TmySQLClient::TmySQLClient(QObject* parent) : QObject(parent) {}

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
    if (Connected())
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
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) {
        if (OnConnectError)
            OnConnectError(this, QStringLiteral("Out of memory"));
        return;
    }
    setOptions(mysql, *this, *address);
    // Empty settings go to the library as empty texts, never as absent values.
    const QByteArray host = address->host.toUtf8();
    const QByteArray user = Username.toUtf8();
    QByteArray password = Password.toUtf8();
    const QByteArray database = Database.toUtf8();
    MYSQL* opened = mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                                       database.constData(), unsigned(address->port), nullptr, Capabilities);
    password.fill('\0');
    if (!opened) {
        const QString msg = clientError(mysql);
        mysql_close(mysql);
        if (OnConnectError)
            OnConnectError(this, msg);
        return;
    }
    m_mysql = mysql;
    m_lostMessage.clear();
    m_query.reset(new TmySQLClientQuery(this));
    // Copied: the handler may replace OnConnect or Close the connection while it runs.
    if (auto handler = OnConnect)
        handler(this);
}

void TmySQLClient::Close()
{
    if (!m_mysql)
        return;
    m_queue.clear();
    drop();
}

void TmySQLClient::drop()
{
    m_query.reset();
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

bool TmySQLClient::serverClosed() const
{
    const my_socket fd = mysql_get_socket(m_mysql);
    if (fd < 0)
        return true;
    // Between statements the server owes nothing: whatever is readable is its goodbye, the end
    // of the stream or the error it sends as it closes an idle connection. No round trip.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void TmySQLClient::Execute()
{
    // Each request leaves the queue before it runs: its routines may queue more and run a
    // nested Execute, which takes them in turn; this loop then finds what is left.
    while (!m_queue.isEmpty()) {
        const Request request = m_queue.takeFirst();
        if (m_mysql)
            runRequest(request);
        else if (request.onError)
            request.onError(this, m_lostMessage); // queued behind a statement that lost the connection
    }
}

void TmySQLClient::runRequest(const Request& request)
{
    const QByteArray sql = request.sql.toUtf8();
    MYSQL_RES* res = nullptr;
    if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()) == 0)
        res = mysql_store_result(m_mysql);
    if (!res) {
        const unsigned code = mysql_errno(m_mysql);
        QString msg = clientError(m_mysql);
        if (msg.isEmpty())
            msg = QStringLiteral("The statement returned no result set");
        // A failure of the client's own side (lost, timed out, TLS broken) leaves the
        // connection out of step with the server; the server's refusals leave it usable.
        const bool clientSide = (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || code >= CER_MIN_ERROR;
        if (clientSide || serverClosed()) {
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

    auto result = std::make_shared<TmySQLClientQuery::Result>();
    result->res = res;
    result->columns = int(mysql_num_fields(res));
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (int i = 0; i < result->columns; ++i)
        result->names.append(QString::fromUtf8(fields[i].name, qsizetype(fields[i].name_length)));
    result->rows = int(mysql_num_rows(res));
    // Statements here yield one result set; drain any further ones so the connection stays usable.
    while (mysql_next_result(m_mysql) == 0) {
        if (MYSQL_RES* more = mysql_store_result(m_mysql))
            mysql_free_result(more);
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
    return m_mysql && !serverClosed();
}
