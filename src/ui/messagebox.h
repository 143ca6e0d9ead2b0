#pragma once

#include "base/messages.h"

// Shows the program's messages as real modal boxes: a plain box with one OK button, or
// the general error box with the stop icon, questions with Yes and No, and
// the question whether to save first.
class QMessageBoxSink : public Messages::Sink {
public:
    void show(Messages::Kind kind, const QString& text, const QString& caption) override;
    void showDetailed(Messages::Kind kind, const QString& text, const QString& caption,
                      const QString& details) override;
    bool ask(const QString& text, const QString& caption) override;
    Messages::SaveAnswer askSave(const QString& text, const QString& caption) override;
};
