#include "questselection.h"

TSelectionForm::TSelectionForm(const QString& objectName, const QString& caption, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(496, 453);
}
