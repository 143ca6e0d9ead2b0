#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one seam through which the program asks for a file name. The program shows real
// dialogs; tests install a handler that sees what the dialog would have offered and answers.
namespace FileDialogs {

struct Request {
    enum class Mode { Open, Save, Folder };
    Mode mode;
    QWidget* parent;
    QString caption;
    QString path;   // the folder to start in, with the suggested file name when saving
    QString filter; // "Quest drafts (*.json);;All files (*)"
    QString defaultSuffix;
};

// Answers with the chosen file's (or, for Folder, folder's) path, empty when the user cancelled.
using Handler = std::function<QString(const Request&)>;

// Installs a handler and returns the one it replaces; an empty handler restores the real dialogs.
Handler setHandler(Handler handler);

QString ask(const Request& request);

} // namespace FileDialogs
