#pragma once

#include <QWidget>

// Stands in for the seven selection windows until they are written: a hidden window with
// the name and caption the program knows it by.
class TSelectionForm : public QWidget {
    Q_OBJECT
public:
    TSelectionForm(const QString& objectName, const QString& caption, QWidget* parent = nullptr);
};
