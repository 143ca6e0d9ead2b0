#pragma once

#include <QString>
#include <functional>

// The one seam through which every message box of the program goes. The GUI installs a
// sink that shows real boxes, the command line one that prints, tests one that records.
namespace Messages {

enum class Kind {
    Info,     // a box with a text, a caption, one OK button and no icon
    Error,    // the general error box: stop icon, the program's title as caption
    Question, // a box with a text, a caption, Yes and No, No being the default
};

// The answers to "save the changes first?": Save, Discard or Cancel, Save being the default.
enum class SaveAnswer { Save, Discard, Cancel };

class Sink {
public:
    virtual ~Sink() = default;
    virtual void show(Kind kind, const QString& text, const QString& caption) = 0;
    // A sink that cannot ask shows the question and takes the default answer, No.
    virtual bool ask(const QString& text, const QString& caption)
    {
        show(Kind::Question, text, caption);
        return false;
    }
    // A box whose detailed text is shown on request; a sink without that shows it after the text.
    virtual void showDetailed(Kind kind, const QString& text, const QString& caption, const QString& details)
    {
        show(kind, details.isEmpty() ? text : text + QStringLiteral("\n\n") + details, caption);
    }
    // A sink that cannot ask shows the question and cancels, so nothing is lost unasked.
    virtual SaveAnswer askSave(const QString& text, const QString& caption)
    {
        show(Kind::Question, text, caption);
        return SaveAnswer::Cancel;
    }
};

// Installs a sink and returns the one it replaces; nullptr restores the default (stderr).
Sink* setSink(Sink* sink);

void show(const QString& text, const QString& caption);

// The same box, with a detailed text that says more (where, why) for whoever asks for it.
void show(const QString& text, const QString& caption, const QString& details);

// Asks a yes/no question; true for Yes.
bool ask(const QString& text, const QString& caption);

// Asks whether to save unsaved changes before they are left.
SaveAnswer askSave(const QString& text, const QString& caption);

// Shows an error's text in the general error box, adding a full stop when its last
// character sorts after the full stop.
void error(const QString& text);

// The caption of the general error box: the program file's name without folder and extension.
QString programTitle();

// Runs a handler; a typed error it throws ends it and is shown in the general error box.
// Returns false when it ended that way.
bool guarded(const std::function<void()>& handler);

} // namespace Messages
