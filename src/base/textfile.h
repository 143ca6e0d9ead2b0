#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

// A text file written line by line, each line ended by CR LF. Created anew or emptied.
// Every failure throws an EInOutError carrying what the failure means.
class TextFile {
public:
    // Writes into memory only (for previews and tests).
    TextFile() = default;
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // mode is applied at creation and also to a file that existed already.
    void create(const QString& path, int mode = 0644);
    void writeLine(const QByteArray& line);
    void writeLine(const QString& line) { writeLine(line.toUtf8()); }
    // Bytes as they are, no line end added.
    void writeRaw(const QByteArray& bytes);
    void close();

    // Everything written so far, when writing into memory.
    const QByteArray& memory() const { return m_buffer; }

private:
    void flush();
    // The system's close of a descriptor: 0, or -1 with errno set.
    static int closeDescriptor(int fd);
    int m_fd = -1;
    bool m_toMemory = true;
    QByteArray m_buffer;
};

// Reads a whole regular file of at most maxBytes. It is opened without blocking and read only
// when it is a regular file, so a FIFO, a device or a link to one planted where a file is
// expected is refused instead of stalling the program or filling its memory. Missing file,
// folder, other kinds of file, a file over the limit and read failures throw EInOutError.
// With FollowLink::No a symbolic link at the path is refused as well, not followed.
enum class FollowLink { Yes, No };
QByteArray readWholeFile(const QString& path, qint64 maxBytes, FollowLink follow = FollowLink::Yes);

// Writes every byte to a descriptor, going on after an interrupted call. A write that makes no
// progress is a full disk (101); any other failure throws what its errno means.
void writeAllBytes(int fd, QByteArrayView bytes);
