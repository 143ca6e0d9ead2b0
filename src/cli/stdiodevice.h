#pragma once

#include <QIODevice>

#include <cstdio>

// A C stream as a QIODevice, for the commands' QTextStreams: what is written goes to the C
// library's buffer as printf's output does, so standard output keeps its buffering and standard
// error its lack of one.
class StdioDevice : public QIODevice {
public:
    explicit StdioDevice(FILE* file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Taken whole: a failed write is the C library's to keep, as it was for printf.
    qint64 writeData(const char* data, qint64 size) override
    {
        std::fwrite(data, 1, size_t(size), m_file);
        return size;
    }

private:
    FILE* m_file;
};
