#pragma once

#include "settings/settings.h"

#include "ui_questconfig.h"

#include <QWidget>

class TmySQLClient;

// The setup window: the five settings, a trial of them with a connection of its own, and
// "Save & Close", which writes the settings file and hands the values on (settingsSaved).
// Its controls, laid out in questconfig.ui: LabeledEdit1 Database Name, LabeledEdit2 Database
// login, LabeledEdit3 Database Password (always masked), LabeledEdit4 Quest path, LabeledEdit5
// DB Hostname, Button1 "&Test", Button2 "&Save && Close".
class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    // The edits are filled only from outside: the main window's "&Setup" hands its settings.
    void setSettings(const TSettings& settings);
    // Shows the window modeless and brings it to the front.
    void showWindow();

    TmySQLClient* mySQLClient1;

public slots:
    void Button1Click();
    void Button2Click();
    void mySQLClient1Connect(QObject* sender);
    void mySQLClient1ConnectError(QObject* sender, const QString& msg);

signals:
    // "&Save && Close" wrote these settings to the settings file.
    void settingsSaved(const TSettings& settings);

protected:
    void hideEvent(QHideEvent* event) override;
};
