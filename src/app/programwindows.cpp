/*
 * Creates the program's windows and wires them together by signals, so that no window has to know
 * another. Lookups started in the main window end in a selection window, whose chosen entry comes
 * back as text in one of the main window's edits.
 */
#include "app/programwindows.h"

#include "ui/questabout.h"
#include "ui/questconfig.h"
#include "ui/questgen.h"

ProgramWindows::ProgramWindows()
    : m_main(std::make_unique<TForm1>()), m_setup(std::make_unique<TForm2>()), m_about(std::make_unique<TForm3>())
{
    // Each window goes into the slot its own id names, where selection() finds it; connectWindows
    // dereferences these slots, so it must run last.
    for (const SelectionWindowDefinition& def : SelectionWindowTable)
        m_selection[std::size_t(def.window)] = std::make_unique<TSelectionForm>(def.window);
    connectWindows();
}

ProgramWindows::~ProgramWindows()
{
    // The selection windows go first: no lookup may find its window gone.
    for (int l = 0; l < LookupCount; ++l)
        m_main->lookups().setTarget(Lookup(l), nullptr);
}

void ProgramWindows::connectWindows()
{
    TForm1* main = m_main.get();
    TForm2* setup = m_setup.get();
    // This request carries the settings to edit; setupNeeded below only shows the window with what
    // it already holds.
    QObject::connect(main, &TForm1::setupRequested, setup, [setup](const TSettings& settings) {
        setup->setSettings(settings);
        setup->showWindow();
    });
    QObject::connect(main, &TForm1::setupNeeded, setup, &TForm2::showWindow);
    QObject::connect(main, &TForm1::aboutRequested, m_about.get(), &TForm3::showWindow);
    QObject::connect(setup, &TForm2::settingsSaved, main, &TForm1::setSettings);

    for (int l = 0; l < LookupCount; ++l)
        main->lookups().setTarget(Lookup(l), &selection(lookupWindow(Lookup(l))));
    for (const SelectionWindowDefinition& def : SelectionWindowTable) {
        TSelectionForm* form = &selection(def.window);
        form->setAnchorWindow(main);
        // The table holds member pointers, so one loop serves every selection window.
        QLineEdit* edit = main->*def.edit;
        (main->*def.button)->setToolTip(QStringLiteral("Opens the list \"%1\"").arg(QLatin1String(def.caption)));
        // Shown from its start: the name, not the end of the id.
        QObject::connect(form, &TSelectionForm::entryChosen, edit, [edit](const QString& entry) {
            edit->setText(entry);
            edit->setCursorPosition(0);
        });
        if (def.doubleClickAddsStarter)
            QObject::connect(form, &TSelectionForm::entryDoubleClicked, main, &TForm1::Button15Click);
    }
}
