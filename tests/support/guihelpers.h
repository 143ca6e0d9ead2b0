#pragma once

#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QTest>

// Types into an edit as a user would: focus, select all, then the keys (Delete for nothing).
inline void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// A file's bytes, or a marker naming it when it is missing, so a comparison says which.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}
