#include "questconfig.h"

#include "messages.h"
#include "mysqlclient.h"
#include "questgen.h"
#include "settings.h"
#include "windowplace.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window)
{
    Form2 = this;
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quest Generator Configuration"));
    placeWindow(this, 423, 411, 335, 237);
    applyWindowFont(this);

    // Created in tab order: the buttons first, then the edits from "Database Name" down, the
    // host last.
    const auto button = [this](const char* name, const QString& caption, int y) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(248, y, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("&Test"), 16);
    Button2 = button("Button2", QStringLiteral("&Save && Close"), 44);

    // A labelled edit: its label directly above it, 16 px higher.
    const auto edit = [this](const char* name, QLabel*& label, const QString& caption, int y, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(8, y, 233, 21);
        label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
        label->setGeometry(8, y - 16, 233, 13);
        label->setBuddy(e);
        return e;
    };
    LabeledEdit1 = edit("LabeledEdit1", LabeledEdit1Label, QStringLiteral("Database Name"), 60, QString());
    LabeledEdit2 = edit("LabeledEdit2", LabeledEdit2Label, QStringLiteral("Database login"), 100,
                        QStringLiteral("root"));
    LabeledEdit3 = edit("LabeledEdit3", LabeledEdit3Label, QStringLiteral("Database Password"), 140, QString());
    LabeledEdit3->setEchoMode(QLineEdit::Password);
    LabeledEdit4 = edit("LabeledEdit4", LabeledEdit4Label, QStringLiteral("Quest path"), 180, QString());
    LabeledEdit5 = edit("LabeledEdit5", LabeledEdit5Label, QStringLiteral("DB Hostname"), 20,
                        QStringLiteral("localhost"));

    QWidget* const tabOrder[] = {Button1,      Button2,      LabeledEdit1, LabeledEdit2,
                                 LabeledEdit3, LabeledEdit4, LabeledEdit5};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    mySQLClient1 = new TmySQLClient(this);
    mySQLClient1->setObjectName(QStringLiteral("mySQLClient1"));
    mySQLClient1->OnConnect = [this](QObject* sender) { mySQLClient1Connect(sender); };
    mySQLClient1->OnConnectError = [this](QObject* sender, const QString& msg) {
        mySQLClient1ConnectError(sender, msg);
    };

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::Button1Click()
{
    // A wrong quest folder is told, and the database is tried all the same.
    const QString path = LabeledEdit4->text();
    if (path.isEmpty() || !QDir::setCurrent(path))
        Messages::show(QStringLiteral("Keldor server Path incorrect"), QStringLiteral("Path error"));

    mySQLClient1->Hostname = LabeledEdit5->text();
    mySQLClient1->Username = LabeledEdit2->text();
    mySQLClient1->Password = LabeledEdit3->text();
    mySQLClient1->Database = LabeledEdit1->text();
    mySQLClient1->DLLPath = QString();
    mySQLClient1->Connect();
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
                   QStringLiteral("DB connection test"));
}

void TForm2::Button2Click()
{
    TSettings settings;
    settings.hostname = LabeledEdit5->text();
    settings.dbname = LabeledEdit1->text();
    settings.admin = LabeledEdit2->text();
    settings.pass = LabeledEdit3->text();
    settings.path = LabeledEdit4->text();
    // A file that cannot be written is told and keeps the window open with the entries.
    const bool saved = Messages::guarded([&] { SaveSettings(settings); });
    if (!saved)
        return;
    if (Form1)
        Form1->setSettings(settings);
    hide();
}
