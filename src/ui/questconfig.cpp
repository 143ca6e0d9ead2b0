#include "questconfig.h"

#include "windowplace.h"

#include <QLineEdit>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quest Generator Configuration"));
    const auto edit = [this](const char* name, int y, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(8, y, 233, 21);
        return e;
    };
    LabeledEdit5 = edit("LabeledEdit5", 20, QStringLiteral("localhost"));
    LabeledEdit1 = edit("LabeledEdit1", 60, QString());
    LabeledEdit2 = edit("LabeledEdit2", 100, QStringLiteral("root"));
    LabeledEdit3 = edit("LabeledEdit3", 140, QString());
    LabeledEdit3->setEchoMode(QLineEdit::Password);
    LabeledEdit4 = edit("LabeledEdit4", 180, QString());
    placeWindow(this, 423, 411, 335, 237);
    applyWindowFont(this);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}
