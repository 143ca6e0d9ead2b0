#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes, or a marker naming it when it cannot be read, so that a comparison says
// which file it was and two missing files never compare equal.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Writes the bytes as the whole file. False, with the reason in why when asked, when it cannot.
[[nodiscard]] inline bool writeFile(const QString& path, const QByteArray& bytes, QString* why = nullptr)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    if (why)
        *why = f.errorString();
    return false;
}
