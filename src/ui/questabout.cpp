/*
 * Fills and shows the about window. The constructor lays out the controls, joins the lines of
 * aboutLines() into the memo and ties both the button and Escape to the same closing slot.
 * showWindow() can be called repeatedly, whether the window is hidden, covered or already in
 * front.
 */
#include "ui/questabout.h"

#include "quest/script/scriptwriter.h"
#include "ui/windowplace.h"

#include <QShortcut>

QStringList TForm3::aboutLines()
{
    // The version appears twice below, as the project version and as the heading of the latest
    // release; both use this one string and so cannot differ.
    const QString version = QString::fromLatin1(GeneratorVersion);
    // Each element becomes one line of the memo and an empty string a blank line. The opening
    // sentence is broken by hand over the first two elements.
    return {
        QStringLiteral("Orvane is a simple GUI application with which you make quests in Jython for the Keldor game "),
        QStringLiteral("server"),
        QString(),
        QStringLiteral("Project Version : ") + version,
        QStringLiteral("Project created by : Tessaly"),
        QString(),
        QString(58, u'-'),
        QString(),
        QStringLiteral("Version 0.1 Alpha"),
        QStringLiteral("- First release"),
        QString(),
        QStringLiteral("Version 0.2 Alpha"),
        QStringLiteral("- Items and NPCs are looked up in the game database"),
        QStringLiteral("- A settings file keeps the database connection and the server's path"),
        QString(),
        QStringLiteral("Version 0.3 Alpha"),
        QStringLiteral("- Minor fixes"),
        QStringLiteral("- List of the NPCs that start the quest"),
        QStringLiteral("- Faster database requests"),
        QString(),
        QStringLiteral("Version 0.31 Beta"),
        QStringLiteral("- Fixes"),
        QStringLiteral("- The quest path is set in the setup window"),
        QStringLiteral("- First public release"),
        QString(),
        QStringLiteral("Version 0.33 Beta"),
        QStringLiteral("- Fixed the invalid file name error"),
        QStringLiteral("- Fixed duplicate entries in the lists"),
        QString(),
        QStringLiteral("Version 0.37 Beta"),
        QStringLiteral("- Quest ID"),
        QStringLiteral("- XP and SP can be given on completion"),
        QStringLiteral("- Drop rate corrected"),
        QStringLiteral("- Removed a fault that kept quests from being loaded"),
        QString(),
        QStringLiteral("Version ") + version,
        QStringLiteral("- All known faults fixed: every compiled quest works"),
        QStringLiteral("- A console message when a player kills a quest monster and holds all items"),
        QStringLiteral("- NPC talk: get a quest item by talking to an NPC"),
        QStringLiteral("- Hints on the fields"),
        QStringLiteral("- A double click in the NPC starter selection adds the NPC to the main window"),
    };
}

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window)
{
    // Has to come first: it creates Memo1 and Button1, which are null or unset pointers until
    // then.
    setupUi(this);
    placeWindow(this, 200, 158, 610, 160);
    fixWindowSize(this);
    applyWindowFont(this);
    Memo1->setPlainText(aboutLines().join(u'\n'));
    Button1->setFocus();
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    // Escape closes the window as "&Close" does, wherever the focus is in it.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &TForm3::Button1Click);
}

TForm3::~TForm3() = default;

void TForm3::showWindow()
{
    // show() does nothing for a window that is already visible, so raising and activating are what
    // bring a covered one forward.
    show();
    raise();
    activateWindow();
}

// Serves the button and the Escape shortcut alike, so anything added to closing here applies to
// both.
void TForm3::Button1Click()
{
    close();
}
