#pragma once

// A TCP proxy on loopback that stands for a game database far away: every chunk it forwards, in
// either direction, waits the given delay first; the server's answers can be held back until
// released, so a test can act while the program waits; and what the client sends is counted.
// Used by the tests and the benchmark only.

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class DelayProxy {
public:
    // Forwards 127.0.0.1:port() to 127.0.0.1:targetPort.
    DelayProxy(int targetPort, int delayMs) : m_target(targetPort), m_delayMs(delayMs)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~DelayProxy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (Pair& p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        if (m_listen >= 0)
            ::close(m_listen);
    }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return m_port; }
    void setDelay(int ms) { m_delayMs = ms; }
    // The server's answers stay in the proxy until release.
    void hold() { m_held = true; }
    void release() { m_held = false; }
    // Every connection through it is cut, as a network that goes away.
    void cutAll() { m_cut = true; }

    // What the client sent: its packets that carry a statement (COM_QUERY), and all its bytes.
    QList<QByteArray> statements() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statements;
    }
    qint64 bytesFromClient() const { return m_fromClient; }
    qint64 bytesFromServer() const { return m_fromServer; }
    void resetCounts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statements.clear();
        m_fromClient = 0;
        m_fromServer = 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Chunk {
        Clock::time_point due;
        QByteArray bytes;
    };
    struct Pair {
        int client = -1;
        int server = -1;
        std::deque<Chunk> toServer, toClient;
        QByteArray parsed; // the client's bytes not yet split into packets
        bool closed = false;
    };

    void accept()
    {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(m_target));
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        Pair p;
        p.client = client;
        p.server = server;
        m_pairs.push_back(std::move(p));
    }

    // Splits the client's stream into protocol packets (3 bytes length, 1 sequence, payload).
    void countStatements(Pair& p, const QByteArray& bytes)
    {
        p.parsed += bytes;
        while (p.parsed.size() >= 4) {
            const qsizetype length = qsizetype(uchar(p.parsed[0])) | qsizetype(uchar(p.parsed[1])) << 8 |
                                     qsizetype(uchar(p.parsed[2])) << 16;
            if (p.parsed.size() < 4 + length)
                break;
            const QByteArray payload = p.parsed.mid(4, length);
            p.parsed.remove(0, 4 + length);
            // Before TLS or the login's end other packets pass too; a statement starts with 0x03.
            if (!payload.isEmpty() && payload[0] == '\x03') {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_statements.append(payload.mid(1));
            }
        }
    }

    void run()
    {
        while (!m_stop) {
            if (m_cut.exchange(false)) {
                for (Pair& p : m_pairs) {
                    p.closed = true;
                    p.toServer.clear();
                    p.toClient.clear();
                }
            }
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair& p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            ::poll(fds.data(), nfds_t(fds.size()), 2);
            if (fds[0].revents & POLLIN)
                accept();
            const auto now = Clock::now();
            for (std::size_t i = 0; i < m_pairs.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
                Pair& p = m_pairs[i];
                char buffer[65536];
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        p.closed = true;
                    } else {
                        const QByteArray bytes(buffer, n);
                        m_fromClient += n;
                        countStatements(p, bytes);
                        p.toServer.push_back({now + std::chrono::milliseconds(m_delayMs), bytes});
                    }
                }
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        p.closed = true;
                    } else {
                        m_fromServer += n;
                        p.toClient.push_back({now + std::chrono::milliseconds(m_delayMs), QByteArray(buffer, n)});
                    }
                }
            }
            for (Pair& p : m_pairs) {
                while (!p.toServer.empty() && p.toServer.front().due <= now) {
                    ::send(p.server, p.toServer.front().bytes.constData(), size_t(p.toServer.front().bytes.size()),
                           MSG_NOSIGNAL);
                    p.toServer.pop_front();
                }
                while (!m_held && !p.toClient.empty() && p.toClient.front().due <= now) {
                    ::send(p.client, p.toClient.front().bytes.constData(), size_t(p.toClient.front().bytes.size()),
                           MSG_NOSIGNAL);
                    p.toClient.pop_front();
                }
            }
            // A side that closed ends the pair once what it sent is through.
            for (std::size_t i = m_pairs.size(); i-- > 0;) {
                Pair& p = m_pairs[i];
                if (p.closed && p.toServer.empty() && p.toClient.empty()) {
                    ::close(p.client);
                    ::close(p.server);
                    m_pairs.erase(m_pairs.begin() + qsizetype(i));
                }
            }
        }
    }

    int m_target;
    std::atomic<int> m_delayMs;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_cut{false};
    std::vector<Pair> m_pairs; // the proxy's thread alone
    mutable std::mutex m_mutex;
    QList<QByteArray> m_statements;
    std::atomic<qint64> m_fromClient{0};
    std::atomic<qint64> m_fromServer{0};
};
