#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

void QMessageBoxSink::show(Messages::Kind kind, const QString& text, const QString& caption)
{
    const QMessageBox::Icon icon = kind == Messages::Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
