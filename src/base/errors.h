#pragma once

#include <QString>
#include <exception>

// A failure that ends the running command and is shown in the general error box.
class OrvaneError : public std::exception {
public:
    explicit OrvaneError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// A text that does not convert to a number.
class EConvertError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// A file that cannot be created, read or written. The code is the program's own
// error number (2, 3, 4, 5, 101) where the failure has one, otherwise the errno.
class EInOutError : public OrvaneError {
public:
    explicit EInOutError(int code);
    // A failure with a text of its own, for what no error number says.
    EInOutError(int code, QString text) : OrvaneError(std::move(text)), m_code(code) {}
    int code() const { return m_code; }

    enum class Operation { Create, Open, Read, Write, Close };
    // Classifies a failed system call by what it means, not by its raw errno.
    static EInOutError fromErrno(int err, Operation op);

private:
    int m_code;
};
