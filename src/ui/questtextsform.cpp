/*
 * Builds one row for each entry of kQuestTexts and keeps these fields in step with the texts held
 * by the main window. Typing goes through edited(), which hands the owner a full set of texts with
 * one replaced; showTexts() carries the owner's texts back into the fields, and m_showing keeps
 * that from counting as typing. Previews are made from the owner's texts, not from the fields, so
 * they depend on the owner having taken the edit first.
 */
#include "ui/questtextsform.h"

#include "quest/package/compile.h"
#include "quest/package/questpackage.h"
#include "quest/questfields.h"
#include "ui/questundo.h"
#include "ui/windowplace.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTextBrowser>

TTextsForm::TTextsForm(const QuestControls& controls, QuestUndo& undo)
    : QWidget(controls.window, Qt::Window), m_controls(controls), m_undo(undo)
{
    setObjectName(QStringLiteral("TextsForm"));
    setWindowTitle(QStringLiteral("Quest texts"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    for (const QuestText& text : kQuestTexts) {
        auto* label = new QLabel(QLatin1String(text.label), this);
        Field field{&text, nullptr, nullptr};
        if (text.page) {
            auto* edit = new QPlainTextEdit(this);
            edit->setTabChangesFocus(true);
            // The captured reference is bound to the table entry, not to the loop variable, so it
            // stays good after the loop.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, &text] { edited(text); });
            field.edit = edit;
            field.preview = new QTextBrowser(this);
            field.preview->setObjectName(
                QString::fromLatin1(text.control).replace(QLatin1String("Edit"), QLatin1String("Preview")));
            // A click on a link would otherwise make the browser load its target in place of the
            // preview.
            field.preview->setOpenLinks(false);
            field.preview->setFocusPolicy(Qt::NoFocus);
        } else {
            auto* edit = new QLineEdit(this);
            // A QLineEdit stops at 32767 characters by default; a longer text would be cut when
            // shown, and the next edit would write the cut text back.
            edit->setMaxLength(std::numeric_limits<int>::max());
            connect(edit, &QLineEdit::textChanged, this, [this, &text] { edited(text); });
            // Comes with Enter or the loss of focus. QPlainTextEdit has no such signal, so
            // eventFilter() does this for the pages.
            connect(edit, &QLineEdit::editingFinished, this, [this] { m_undo.commitFieldEdits(); });
            field.edit = edit;
        }
        field.edit->setObjectName(QLatin1String(text.control));
        field.edit->installEventFilter(this);
        label->setBuddy(field.edit);
        layout->addWidget(label, row, 0, Qt::AlignTop);
        if (field.preview) {
            layout->addWidget(field.edit, row, 1);
            layout->addWidget(field.preview, row, 2);
            layout->setRowStretch(row, 1);
        } else {
            layout->addWidget(field.edit, row, 1, 1, 2);
        }
        m_fields.append(field);
        ++row;
    }
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    // The quest's undo and redo, here as in the main window.
    addAction(m_undo.undoAction());
    addAction(m_undo.redoAction());
    sizeWithinScreen(this, 760, 640);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    // The start page's link names the quest.
    connect(nameEdit(), &QLineEdit::textChanged, this, &TTextsForm::showPreviews);
    showTexts();
}

// The name is edited in the main window, yet the start page needs it. The field table must have a
// text field for this area, as the result is dereferenced.
QLineEdit* TTextsForm::nameEdit() const
{
    return fieldEdit(m_controls, *questTextField(QuestArea::Name));
}

TTextsForm::~TTextsForm()
{
    // The window going moves the focus out of its fields: no edit to record any more.
    for (const Field& f : std::as_const(m_fields)) {
        f.edit->removeEventFilter(this);
        // The fields are children, destroyed by the base class after m_fields is gone, so a late
        // signal would reach a form already half destroyed.
        disconnect(f.edit, nullptr, this, nullptr);
    }
}

QWidget* TTextsForm::field(const QuestText& text) const
{
    // Matched by address: the argument must be the entry of kQuestTexts itself, as an equal copy
    // finds nothing.
    for (const Field& f : m_fields) {
        if (f.text == &text)
            return f.edit;
    }
    return nullptr;
}

QTextBrowser* TTextsForm::preview(const QuestText& text) const
{
    for (const Field& f : m_fields) {
        if (f.text == &text)
            return f.preview;
    }
    return nullptr;
}

bool TTextsForm::eventFilter(QObject* watched, QEvent* event)
{
    // A page's typing is one step once its field is left, like a line's.
    if (event->type() == QEvent::FocusOut && qobject_cast<QPlainTextEdit*>(watched))
        m_undo.commitFieldEdits();
    return QWidget::eventFilter(watched, event);
}

QString TTextsForm::fieldText(const QWidget* edit)
{
    if (const auto* page = qobject_cast<const QPlainTextEdit*>(edit)) {
        // toPlainText() would turn a no-break space into a blank; only the line breaks are the
        // document's own.
        QString text = page->document()->toRawText();
        // A page set from "a\nb" holds a paragraph separator and reads back as "a\nb", so
        // showTexts() finds it unchanged.
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    return static_cast<const QLineEdit*>(edit)->text();
}

void TTextsForm::edited(const QuestText& text)
{
    if (m_showing)
        return;
    // Works on a copy, so the other texts go back to the owner as they were.
    TQuestTexts texts = m_controls.owner->questTexts();
    texts.*text.text = fieldText(field(text));
    m_controls.owner->setQuestTexts(texts);
}

void TTextsForm::showTexts()
{
    {
        const QScopedValueRollback showing(m_showing, true);
        const TQuestTexts& texts = m_controls.owner->questTexts();
        for (const Field& f : std::as_const(m_fields)) {
            const QString& text = texts.*f.text->text;
            if (fieldText(f.edit) == text)
                continue; // the field being typed in keeps its cursor and its own undo
            if (auto* page = qobject_cast<QPlainTextEdit*>(f.edit))
                page->setPlainText(text);
            else
                static_cast<QLineEdit*>(f.edit)->setText(text);
        }
    }
    showPreviews();
}

void TTextsForm::showPreviews()
{
    // The page as the compile writes it, so the preview shows the references as the client does.
    const TQuestTexts& texts = m_controls.owner->questTexts();
    const QString name = nameEdit()->text();
    // A page that is neither the start nor the started page is shown as the completed page, so a
    // further page in the table needs its own branch here.
    for (const Field& f : std::as_const(m_fields)) {
        if (!f.preview)
            continue;
        QByteArray page;
        if (f.text->text == &TQuestTexts::StartPage)
            page = startPageText(name, texts);
        else if (f.text->text == &TQuestTexts::StartedPage)
            page = startedPageText(texts);
        else
            page = completedPageText(texts);
        f.preview->setHtml(QString::fromUtf8(page));
    }
}
