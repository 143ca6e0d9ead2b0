#pragma once

#include "ui/questselection.h"

#include <array>
#include <memory>

class TForm1;
class TForm2;
class TForm3;

// The program's ten windows, each created once in the order TForm1 (main), TForm2 (setup),
// TForm3 (about), TForm4 to TForm10 (selection), and connected: the main window opens the
// setup and about windows and runs its lookups into the selection windows, the setup window
// hands the saved settings to the main window, and a chosen entry goes into its edit of the
// main window. Nothing is shown yet.
class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TForm1& main() const { return *m_main; }
    TForm2& setup() const { return *m_setup; }
    TForm3& about() const { return *m_about; }
    TSelectionForm& selection(LookupWindow window) const { return *m_selection[std::size_t(window)]; }

private:
    void connectWindows();

    // Destroyed in reverse: the selection windows, the main window's lookup targets, go first.
    std::unique_ptr<TForm1> m_main;
    std::unique_ptr<TForm2> m_setup;
    std::unique_ptr<TForm3> m_about;
    std::array<std::unique_ptr<TSelectionForm>, LookupWindowCount> m_selection;
};
