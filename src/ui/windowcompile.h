#pragma once

#include "settings/settings.h"
#include "ui/questcontrols.h"

#include <QObject>

class QLabel;
class QStatusBar;

// "Compile & save Quest" in the main window: the check's question first, a dialog while another
// compile holds the quest's folder, a box naming the drop rate that does not convert, and the
// line that tells where the package was written.
class WindowCompile : public QObject {
    Q_OBJECT
public:
    // The package goes into the quest folder of `settings`; a line of `bar` tells where.
    WindowCompile(const QuestControls& controls, TSettings& settings, QStatusBar* bar, QObject* parent);

    void run();
    // The line that tells where the last compile wrote its package.
    QLabel* status() const { return m_status; }

private:
    // The box's text for a drop rate that does not convert: row and column, and how to write a
    // number typed with the other decimal separator.
    QString dropRateRefusal(int row, const QString& rate, const QString& error) const;
    void showPackageFolder(const QString& folder);

    QuestControls m_controls;
    TSettings& m_settings; // the compile ends its quest folder with a separator
    QLabel* m_status;
};
