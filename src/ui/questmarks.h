#pragma once

#include "quest/check/questcheck.h"
#include "ui/questsnapshot.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <memory>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QWidget;
class FindingFrame;
class QuestWatch;
struct QuestControls;

// Marks in the main window itself what the script check finds, where the operator looks: the
// preview window that lists the findings is one a new operator never opens. A field with a
// finding gets a tinted background, the finding as its tooltip (before its own hint) and, where
// the field has room beside its text, a trailing icon, else a frame in the severity's colour; a
// table row or starter entry gets its cells tinted and the finding as their tooltip; a finding
// about a whole table tints the table. Red says "will not load", amber "will misbehave".
//
// The marks follow the window's watch of the quest: they show the findings of each snapshot it
// takes, and run no check of their own.
//
// Marks are looks only: background, icon or frame, and tooltip, never a cell's text, so the quest
// read from the window and the undo history never see them, and no control moves or changes size.
class QuestMarks : public QObject {
    Q_OBJECT
public:
    QuestMarks(const QuestControls& controls, QuestWatch& watch, QObject* parent);

    // The colour that stands for a severity: icons are drawn in it, tints blend it into the
    // control's own background, so they keep its contrast with the text in any colour scheme.
    static QColor severityColor(QuestFinding::Severity severity);

    // Runs a check that waits for a pause in typing now, so that what is marked can be compared.
    void refreshPending();
    // The findings marked last.
    const QList<QuestFinding>& shown() const { return m_shown; }

private:
    // One of the quest's own fields: the widget that shows the hint, the edit typed into.
    struct Field {
        QuestArea area;
        QWidget* control;
        QLineEdit* edit;
        QString hint;
        QPalette palette;
        QAction* icon = nullptr;       // none where the icon would leave too little room for the text
        FindingFrame* frame = nullptr; // there instead
    };
    // A quest table or the starter list, and the view row of its data row 1.
    struct Table {
        QuestArea area;
        QAbstractItemView* view;
        int firstRow;
        QString hint;
        QPalette palette;
    };

    static QColor tint(QuestFinding::Severity severity, const QColor& base);

    // Marks what the snapshot's findings name.
    void show(const std::shared_ptr<const QuestSnapshot>& snapshot);
    void markField(Field& field, const QList<const QuestFinding*>& findings);
    void markTable(Table& table, const QList<const QuestFinding*>& findings);

    QuestWatch& m_watch;
    QList<Field> m_fields;
    QList<Table> m_tables;
    QIcon m_icons[2]; // by severity
    QList<QuestFinding> m_shown;
};
