#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TmySQLClient;

// The setup window: the five settings, a trial of them with a connection of its own, and
// "Save & Close", which writes the settings file and hands the values to the main window.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // Filled from outside: the main window's "&Setup" copies its settings into them.
    QLineEdit* LabeledEdit1; // Database Name
    QLineEdit* LabeledEdit2; // Database login
    QLineEdit* LabeledEdit3; // Database Password, always masked
    QLineEdit* LabeledEdit4; // Quest path
    QLineEdit* LabeledEdit5; // DB Hostname
    QLabel* LabeledEdit1Label;
    QLabel* LabeledEdit2Label;
    QLabel* LabeledEdit3Label;
    QLabel* LabeledEdit4Label;
    QLabel* LabeledEdit5Label;
    QPushButton* Button1; // &Test
    QPushButton* Button2; // &Save && Close
    TmySQLClient* mySQLClient1;

public slots:
    void Button1Click();
    void Button2Click();
    void mySQLClient1Connect(QObject* sender);
    void mySQLClient1ConnectError(QObject* sender, const QString& msg);
};

extern TForm2* Form2;
