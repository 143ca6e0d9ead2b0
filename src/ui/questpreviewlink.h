#pragma once

#include "ui/questcontrols.h"

#include <QObject>

class QuestWatch;
class TPreviewForm;

// Keeps the script preview window in step with the quest in the main window, and takes the
// user from a finding in it to the value the finding names. The preview shows the window's
// watch's snapshots while it is visible, and runs no check of its own.
class QuestPreviewLink : public QObject {
    Q_OBJECT
public:
    QuestPreviewLink(const QuestControls& controls, QuestWatch& watch, QObject* parent);

    // Creates the preview window on first use, then shows it up to date.
    void open();
    TPreviewForm* preview() const { return m_preview; }

    // What the check knows beyond the quest changed: the preview checks against it when asked to
    // check at once, and shows it with the next snapshot.
    void checkContextChanged();

private:
    QuestControls m_controls;
    QuestWatch& m_watch;
    TPreviewForm* m_preview = nullptr;
};
