#pragma once

#include "messages.h"

#include <QList>
#include <QString>

// Keeps every message the program shows, in order, instead of showing it.
struct RecordingSink : Messages::Sink {
    struct Shown {
        Messages::Kind kind;
        QString text;
        QString caption;
    };
    QList<Shown> shown;

    RecordingSink() { Messages::setSink(this); }
    ~RecordingSink() override { Messages::setSink(nullptr); }
    void show(Messages::Kind kind, const QString& text, const QString& caption) override
    {
        shown.append({kind, text, caption});
    }
};
