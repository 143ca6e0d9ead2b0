#pragma once

#include "quest/questtexts.h"
#include "ui/questcontrols.h"

#include <QList>
#include <QWidget>

class QLineEdit;
class QTextBrowser;
class QuestUndo;

// "Quest texts": a modeless window with one field per text of the quest in the main window,
// a page's field with a live preview of the page beside it. Every edit goes to the main window's
// quest at once; leaving a field makes its typing one step of the quest's undo history, whose
// undo and redo keys work here too.
class TTextsForm : public QWidget {
    Q_OBJECT
public:
    // Its fields edit the texts the controls' window holds; leaving one is a step of `undo`.
    TTextsForm(const QuestControls& controls, QuestUndo& undo);
    ~TTextsForm() override;

    // The field of a text (a QPlainTextEdit for a page, else a QLineEdit) and a page's preview.
    QWidget* field(const QuestText& text) const;
    QTextBrowser* preview(const QuestText& text) const;
    // Shows the quest's texts as the main window holds them; it calls this when they change.
    void showTexts();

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
    void showPreviews();
    QLineEdit* nameEdit() const;

    QuestControls m_controls;
    QuestUndo& m_undo;
    QList<Field> m_fields;
    bool m_showing = false;
};
