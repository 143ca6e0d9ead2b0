#pragma once

#include "ui/filedialogs.h"

#include <QList>
#include <QStringList>

// The file dialog's seam: records what the dialog would have offered and answers in its place.
class DialogAnswers {
public:
    DialogAnswers()
    {
        m_previous = FileDialogs::setHandler([this](const FileDialogs::Request& request) {
            asked.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~DialogAnswers() { FileDialogs::setHandler(m_previous); }
    QStringList answers;
    QList<FileDialogs::Request> asked;

private:
    FileDialogs::Handler m_previous;
};
