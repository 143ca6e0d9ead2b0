#pragma once

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

// The window's action of that object name; a warning names it when there is none.
inline QAction* action(QWidget& window, const char* name)
{
    QAction* a = window.findChild<QAction*>(QLatin1String(name));
    if (!a)
        qWarning("no action %s", name);
    return a;
}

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
