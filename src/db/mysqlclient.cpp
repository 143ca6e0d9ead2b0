#include "mysqlclient.h"

#include <mysql.h>

#include <cstdint>

namespace {

constexpr int kMaxErrorLength = 200;
constexpr int kMaxTaskNameLength = 40;

QString clientError(MYSQL* mysql)
{
    return QString::fromUtf8(mysql_error(mysql)).left(kMaxErrorLength);
}

} // namespace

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
    if (m_mysql)
        return;

    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) {
        if (OnConnectError)
            OnConnectError(this, QStringLiteral("Out of memory"));
        return;
    }
    // Empty settings go to the library as empty texts, never as absent values.
    const QByteArray host = Hostname.toUtf8();
    const QByteArray user = Username.toUtf8();
    QByteArray password = Password.toUtf8();
    const QByteArray database = Database.toUtf8();
    MYSQL* opened = mysql_real_connect(mysql, host.constData(), user.constData(), password.constData(),
                                       database.constData(), unsigned(Port), nullptr, Capabilities);
    password.fill('\0');
    if (!opened) {
        const QString msg = clientError(mysql);
        mysql_close(mysql);
        if (OnConnectError)
            OnConnectError(this, msg);
        return;
    }
    m_mysql = mysql;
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
    m_query.reset();
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

void TmySQLClient::Execute()
{
    // Each request leaves the queue before it runs: its routines may queue more and run a
    // nested Execute, which takes them in turn; this loop then finds what is left.
    while (m_mysql && !m_queue.isEmpty()) {
        const Request request = m_queue.takeFirst();
        runRequest(request);
    }
}

void TmySQLClient::runRequest(const Request& request)
{
    const QByteArray sql = request.sql.toUtf8();
    MYSQL_RES* res = nullptr;
    if (mysql_real_query(m_mysql, sql.constData(), (unsigned long)sql.size()) == 0)
        res = mysql_store_result(m_mysql);
    if (!res) {
        QString msg = clientError(m_mysql);
        if (msg.isEmpty())
            msg = QStringLiteral("The statement returned no result set");
        if (m_query)
            m_query->Clear();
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
    return m_mysql != nullptr;
}
