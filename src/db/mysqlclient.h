#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct st_mysql MYSQL;
struct ClientWait;

// The routine types of the connection: a completion gets the sender, an error also the text.
using TmySQLClientTask_OnComplete = std::function<void(QObject* sender)>;
using TmySQLClientTask_OnError = std::function<void(QObject* sender, const QString& msg)>;

class TmySQLClient;

// Where the host setting points. It holds a host name or address, "host:port" or
// "[IPv6 address]:port"; without a port (a bare IPv6 address included) the default port holds.
struct DatabaseAddress {
    QString host;
    int port = 0;
    bool portGiven = false;
};

// nullopt when the text has a port that is not a number from 1 to 65535, an empty host before
// a port, or a bracket that does not close.
std::optional<DatabaseAddress> parseDatabaseAddress(const QString& hostSetting, int defaultPort);
// What a host setting that does not parse is told with, naming the setting.
QString badHostSettingMessage(const QString& hostSetting);

// The client option file an operator may write for what the settings file cannot hold: the TLS
// options, such as certificate checks ("ssl-ca=…", "ssl-verify-server-cert" in its [orvane]
// group): $XDG_CONFIG_HOME/orvane/client.cnf. Read by Orvane (clientoptions.h) at each Connect
// when it exists; one whose options would not take effect, or that lies in a folder of another
// user or one others can write in, fails the Connect.
QString clientOptionFile();

// The connection's query list and its current result. Exists only while the connection is open.
class TmySQLClientQuery {
public:
    // Releases the current result (rows and field names); queued requests stay.
    void Clear();
    // Queues one statement; nothing is sent until TmySQLClient::Execute.
    void Add(const QString& sql, const QString& taskName, TmySQLClientTask_OnComplete onComplete,
             TmySQLClientTask_OnError onError);
    int RowCount() const;
    // Whether the current result has a field of that name (any letter case).
    bool HasField(const QString& fieldName) const;
    // Field text by row (from 0) and field name (any letter case); empty for NULL and out of range.
    QString FieldValue(int row, const QString& fieldName) const;
    // The raw bytes the server sent for the field; empty as FieldValue.
    QByteArray FieldBytes(int row, const QString& fieldName) const;
    // The same bytes without a copy, for reading large results; valid until the next Clear or Close.
    QByteArrayView FieldView(int row, const QString& fieldName) const;

    // The rows and field names of one answer; only the connection makes and reads one.
    struct Result;

private:
    friend class TmySQLClient;
    explicit TmySQLClientQuery(TmySQLClient* owner) : m_owner(owner) {}
    TmySQLClient* m_owner;
    std::shared_ptr<const Result> m_result;
};

// A synchronous connection to the game database over MariaDB Connector/C, linked in. Its calls
// return once the server has answered; with WaitInEventLoop they keep the thread's event loop
// running meanwhile, so a window goes on painting and taking keys, and Cancel ends the wait.
class TmySQLClient : public QObject {
    Q_OBJECT
public:
    explicit TmySQLClient(QObject* parent = nullptr);
    ~TmySQLClient() override;

    // Also "host:port" or "[IPv6 address]:port"; Port is used when it names none.
    QString Hostname;
    int Port = 3306;
    QString Username;
    QString Password;
    QString Database;
    unsigned long Capabilities = 1 /* CLIENT_MYSQL */ | 8 /* CLIENT_CONNECT_WITH_DB */;
    bool Threaded = false;
    QString DLLPath; // kept for callers that set it; the library is linked in
    // Limits in seconds, so that a host that drops packets or a server that never answers, or
    // answers a byte at a time, cannot freeze the window for long: the whole connect (TLS and
    // login included); sending a whole statement; its whole answer, from the moment it was sent.
    int ConnectTimeout = 10;
    int ReadTimeout = 60;
    int WriteTimeout = 60;
    // The most one statement's answer may bring, far above any game database (its largest
    // table has some ten thousand rows of a few hundred bytes): past either the statement fails
    // and the connection is closed, so that a server whose rows never end cannot fill the memory.
    qint64 MaxResultRows = 1000000;
    qint64 MaxResultBytes = qint64(256) * 1024 * 1024;

    // Waits for the server in a local event loop instead of blocking the thread. Whatever runs
    // meanwhile must not use this connection: Busy tells, and Connect and Execute do nothing then.
    bool WaitInEventLoop = false;
    static constexpr qint64 RowsTold = 1000;

    TmySQLClientTask_OnComplete OnConnect;
    TmySQLClientTask_OnError OnConnectError;

    // Opens the connection unless it is open; fires exactly one of OnConnect / OnConnectError.
    // A connection the server has closed or lost is not open: Connect opens it again.
    void Connect();
    // Closes an open connection and releases Query. Safe inside OnConnect.
    void Close();
    // Runs every queued request in order, also those queued by the routines it calls. A statement
    // that loses the connection, or outlasts a time limit, fails (it is never sent again), the
    // connection counts as closed, and the requests still queued behind it get their error routine
    // with the same text.
    void Execute();
    // The query list while open, nullptr while closed.
    TmySQLClientQuery* Query() const;
    // False also for a connection the server has closed since (seen without sending anything).
    bool Connected() const;
    // Counts the connections opened: what was read over one is dropped when it changes.
    quint64 ConnectionNumber() const { return m_opened; }
    // A connect or a statement is out, waiting for the server.
    bool Busy() const { return m_busy; }
    // Abandons the connect or statement in flight at once: the connection counts as closed (the
    // next Connect opens it anew), no routine runs for it or for what was queued behind it, and
    // OnConnectError is not fired. Nothing happens while nothing is out.
    void Cancel();

signals:
    // A connect or a statement went out (true), or came back, answered, failed or cancelled.
    void busyChanged(bool busy);
    // While a statement's rows arrive and it waits in the event loop: how many have come so far,
    // told every RowsTold rows.
    void rowsReceived(qint64 rows);

private:
    struct Request {
        QString sql;
        QString taskName;
        TmySQLClientTask_OnComplete onComplete;
        TmySQLClientTask_OnError onError;
    };
    friend class TmySQLClientQuery;
    void runRequest(const Request& request);
    bool serverClosed() const;
    void drop();
    void setBusy(bool busy);
    MYSQL* m_mysql = nullptr;
    std::unique_ptr<ClientWait> m_wait;
    bool m_busy = false;
    // The text of the statement that lost the connection, for the requests queued behind it.
    QString m_lostMessage;
    std::unique_ptr<TmySQLClientQuery> m_query;
    QList<Request> m_queue;
    quint64 m_opened = 0;
};
