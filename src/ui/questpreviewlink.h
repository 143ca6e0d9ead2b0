#pragma once

#include <QObject>
#include <QTimer>

class TForm1;
class TPreviewForm;

// Keeps the script preview window in step with the quest in the main window, and takes the
// user from a finding in it to the value the finding names.
class QuestPreviewLink : public QObject {
    Q_OBJECT
public:
    explicit QuestPreviewLink(TForm1* form);

    // Creates the preview window on first use, then shows it up to date.
    void open();
    TPreviewForm* preview() const { return m_preview; }

private:
    void watchQuestChanges();
    void update();

    TForm1* m_form;
    TPreviewForm* m_preview = nullptr;
    QTimer m_timer;
};
