#pragma once

#include <QWidget>

class QLineEdit;

// The setup window, as far as the main window reaches into it: five edits by name.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    QLineEdit* LabeledEdit1; // Database Name
    QLineEdit* LabeledEdit2; // Database login
    QLineEdit* LabeledEdit3; // Database Password
    QLineEdit* LabeledEdit4; // Quest path
    QLineEdit* LabeledEdit5; // DB Hostname
};

extern TForm2* Form2;
