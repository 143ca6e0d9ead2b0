/*
 * Turns message requests into modal boxes over the active window and returns the user's answer.
 * Each call builds its box on the stack, runs it with exec() and so blocks the caller until it is
 * closed. Texts are shown literally, and the buttons carry no icons.
 */
#include "ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

void QMessageBoxSink::show(Messages::Kind kind, const QString& text, const QString& caption)
{
    showDetailed(kind, text, caption, QString());
}

void QMessageBoxSink::showDetailed(Messages::Kind kind, const QString& text, const QString& caption,
                                   const QString& details)
{
    const QMessageBox::Icon icon = kind == Messages::Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    // Without this, Qt guesses the format, and a message holding something like tags could be
    // rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // A plain OK button, as the program's boxes have, without the style's icon on it.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    // A short text would make the box narrower than its caption, which the frame then cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer spans all columns of a new last row, so its width becomes the least width of
        // the whole grid: a caption 200 pixels wide asks for 320.
        const int captionWidth = box.fontMetrics().horizontalAdvance(caption) + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    box.exec();
}

bool QMessageBoxSink::ask(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Enter, Escape and the close box all amount to No, so agreeing takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon()); // plain, as the OK buttons
    return box.exec() == QMessageBox::Yes;
}

Messages::SaveAnswer QMessageBoxSink::askSave(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    for (QAbstractButton* button : box.buttons())
        button->setIcon(QIcon());
    switch (box.exec()) {
    case QMessageBox::Save:
        return Messages::SaveAnswer::Save;
    case QMessageBox::Discard:
        return Messages::SaveAnswer::Discard;
    // Escape and the close box arrive here through the escape button, so leaving the box
    // unanswered neither saves nor discards.
    default:
        return Messages::SaveAnswer::Cancel;
    }
}
