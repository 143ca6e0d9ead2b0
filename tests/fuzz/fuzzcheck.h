#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every target shares: the libFuzzer entry point, and a check that stops the run
// loudly, so the fuzzer keeps the input and the replay test fails.

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#define FUZZ_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::fprintf(stderr, __VA_ARGS__);                                                                         \
            std::fputc('\n', stderr);                                                                                  \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Printable form of a text for failure reports: UTF-16 units beyond ASCII as \uXXXX.
inline QByteArray shown(const QString& text)
{
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f)
            out.append(char(u));
        else
            out.append(QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0'));
    }
    return out;
}
