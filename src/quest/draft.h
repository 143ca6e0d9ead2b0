#pragma once

#include "definition.h"

#include <QByteArray>
#include <QString>

// Quest drafts: a TQuestDefinition as one JSON object, so a half-made quest can be kept.
// A field that is missing takes the value of a fresh main window.

class DraftError : public std::exception {
public:
    explicit DraftError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// Throws DraftError naming the field that is wrong (or the JSON error).
TQuestDefinition parseDraft(const QByteArray& json);
QByteArray serializeDraft(const TQuestDefinition& quest);

// File forms: the error text names the file as well. Saving throws EInOutError on a file failure.
TQuestDefinition loadDraftFile(const QString& path);
void saveDraftFile(const QString& path, const TQuestDefinition& quest);
