#pragma once

#include "questtexts.h"

#include <QList>
#include <QWidget>

class QTextBrowser;
class TForm1;

// "Quest texts": a modeless window with one field per text of the quest in the main window,
// a page's field with a live preview of the page beside it. Every edit goes to the main window's
// quest at once; leaving a field makes its typing one step of the quest's undo history, whose
// undo and redo keys work here too.
class TTextsForm : public QWidget {
    Q_OBJECT
public:
    explicit TTextsForm(TForm1* form);
    ~TTextsForm() override;

    // The field of a text (a QPlainTextEdit for a page, else a QLineEdit) and a page's preview.
    QWidget* field(const QuestText& text) const;
    QTextBrowser* preview(const QuestText& text) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Field {
        const QuestText* text;
        QWidget* edit;
        QTextBrowser* preview; // pages only
    };
    static QString fieldText(const QWidget* edit);
    void edited(const QuestText& text);
    void showTexts();
    void showPreviews();

    TForm1* m_form;
    QList<Field> m_fields;
    bool m_showing = false;
};
