#pragma once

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
