#include "ui/questconfig.h"

#include "base/messages.h"
#include "db/connectionfailure.h"
#include "db/mysqlclient.h"
#include "gamedata/gameconnection.h"
#include "settings/settings.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QShortcut>

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setupUi(this);
    placeWindow(this, 423, 411, 335, 237);
    fixWindowSize(this);
    applyWindowFont(this);

    mySQLClient1 = new TmySQLClient(this);
    mySQLClient1->setObjectName(QStringLiteral("mySQLClient1"));
    // The trial connect keeps the windows working; the cursor says it waits, hiding the window ends it.
    mySQLClient1->WaitInEventLoop = true;
    connect(mySQLClient1, &TmySQLClient::busyChanged, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    mySQLClient1->OnConnect = [this](QObject* sender) { mySQLClient1Connect(sender); };
    mySQLClient1->OnConnectError = [this](QObject* sender, const QString& msg) {
        mySQLClient1ConnectError(sender, msg);
    };

    // Top to bottom, the host first; Escape closes the window as its close box does, saving nothing.
    LabeledEdit5->setFocus();
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

TForm2::~TForm2() = default;

void TForm2::setSettings(const TSettings& settings)
{
    LabeledEdit1->setText(settings.dbname);
    LabeledEdit2->setText(settings.admin);
    LabeledEdit3->setText(settings.pass);
    LabeledEdit4->setText(settings.path);
    LabeledEdit5->setText(settings.hostname);
}

void TForm2::hideEvent(QHideEvent* event)
{
    mySQLClient1->Cancel();
    QWidget::hideEvent(event);
}

void TForm2::showWindow()
{
    show();
    raise();
    activateWindow();
}

void TForm2::Button1Click()
{
    // A wrong quest folder is told, and the database is tried all the same. The folder is only
    // looked at: the working directory stays, so a relative path means the same at the next
    // "Test" and at the next compile.
    const QString path = LabeledEdit4->text();
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir() || !folder.isExecutable())
        Messages::show(QStringLiteral("Keldor server Path incorrect"), QStringLiteral("Path error"));

    TSettings login;
    login.hostname = LabeledEdit5->text();
    login.admin = LabeledEdit2->text();
    login.pass = LabeledEdit3->text();
    login.dbname = LabeledEdit1->text();
    connectToGameDatabase(*mySQLClient1, login);
}

void TForm2::mySQLClient1Connect(QObject*)
{
    Messages::show(QStringLiteral("Connection success"), QStringLiteral("DB connection test"));
    // Every test opens a fresh connection with what the edits then hold.
    mySQLClient1->Close();
}

void TForm2::mySQLClient1ConnectError(QObject*, const QString& msg)
{
    Messages::show(QStringLiteral("Connection Failure : ") + msg + QStringLiteral(", check parameters"),
                   QStringLiteral("DB connection test"),
                   connectionFailureDetails(mySQLClient1->Hostname, mySQLClient1->Port, msg));
}

void TForm2::Button2Click()
{
    TSettings settings;
    settings.hostname = LabeledEdit5->text();
    settings.dbname = LabeledEdit1->text();
    settings.admin = LabeledEdit2->text();
    settings.pass = LabeledEdit3->text();
    settings.path = LabeledEdit4->text();
    // A value the file would read back otherwise (or as another setting) is not written at all.
    const QStringList unreadable = settingsNotReadBack(settings);
    if (!unreadable.isEmpty()) {
        const QHash<QString, QLabel*> labels = {{QStringLiteral("hostname"), LabeledEdit5Label},
                                                {QStringLiteral("dbname"), LabeledEdit1Label},
                                                {QStringLiteral("admin"), LabeledEdit2Label},
                                                {QStringLiteral("pass"), LabeledEdit3Label},
                                                {QStringLiteral("path"), LabeledEdit4Label}};
        QStringList fields;
        for (const QString& key : unreadable)
            fields << labels.value(key)->text();
        Messages::show(QStringLiteral("Not saved: the settings file cannot hold %1 as typed. Remove the line "
                                      "break, or the \"hostname=\", \"dbname=\", \"admin=\", \"pass=\" or "
                                      "\"path=\" inside it.")
                           .arg(fields.join(QStringLiteral(", "))),
                       QStringLiteral("Settings error"));
        return;
    }
    // A file that cannot be written is told and keeps the window open with the entries.
    const bool saved = Messages::guarded([&] { SaveSettings(settings); });
    if (!saved)
        return;
    emit settingsSaved(settings);
    hide();
}
