#pragma once

#include "base/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

// Everything the user would see, in order: window showings, message boxes, added entries.
class Journal {
public:
    QStringList events;
};

// Records every message box instead of showing it; restores the previous sink when done.
// Given a journal, it also notes each box there as "message <text>".
class RecordingSink : public Messages::Sink {
public:
    struct Shown {
        Messages::Kind kind;
        QString text;
        QString caption;
        QString details = {};
    };
    RecordingSink() : m_previous(Messages::setSink(this)) {}
    explicit RecordingSink(Journal& journal) : RecordingSink() { m_journal = &journal; }
    ~RecordingSink() override { Messages::setSink(m_previous); }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void show(Messages::Kind kind, const QString& text, const QString& caption) override
    {
        shown.append({kind, text, caption});
        if (m_journal)
            m_journal->events.append(QStringLiteral("message ") + text);
    }
    void showDetailed(Messages::Kind kind, const QString& text, const QString& caption, const QString& details) override
    {
        show(kind, text, caption);
        shown.back().details = details;
    }
    // Records the question as shown, of kind Question, and gives the answer set beforehand.
    bool ask(const QString& text, const QString& caption) override
    {
        shown.append({Messages::Kind::Question, text, caption});
        return answer;
    }
    bool answer = false;
    // Records the question as shown, of kind Question; Discard unless set, so a test that closes
    // a window it changed goes on as before.
    Messages::SaveAnswer askSave(const QString& text, const QString& caption) override
    {
        shown.append({Messages::Kind::Question, text, caption});
        return saveAnswer;
    }
    Messages::SaveAnswer saveAnswer = Messages::SaveAnswer::Discard;
    QStringList texts() const
    {
        QStringList all;
        for (const Shown& s : shown)
            all.append(s.text);
        return all;
    }
    QList<Shown> shown;

private:
    Messages::Sink* m_previous;
    Journal* m_journal = nullptr;
};
