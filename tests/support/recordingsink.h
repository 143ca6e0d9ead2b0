#pragma once

#include "messages.h"

#include <QList>
#include <QString>

// Records every message box instead of showing it; restores the previous sink when done.
class RecordingSink : public Messages::Sink {
public:
    struct Shown {
        Messages::Kind kind;
        QString text;
        QString caption;
    };
    RecordingSink() : m_previous(Messages::setSink(this)) {}
    ~RecordingSink() override { Messages::setSink(m_previous); }
    void show(Messages::Kind kind, const QString& text, const QString& caption) override
    {
        shown.append({kind, text, caption});
    }
    // Records the question as shown, of kind Question, and gives the answer set beforehand.
    bool ask(const QString& text, const QString& caption) override
    {
        shown.append({Messages::Kind::Question, text, caption});
        return answer;
    }
    bool answer = false;
    QStringList texts() const
    {
        QStringList all;
        for (const Shown& s : shown) all.append(s.text);
        return all;
    }
    QList<Shown> shown;

private:
    Messages::Sink* m_previous;
};
