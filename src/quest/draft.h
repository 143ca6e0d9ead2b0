#pragma once

#include "definition.h"
#include "errors.h"

#include <QByteArray>
#include <QString>

// Quest drafts: a TQuestDefinition as one JSON object, so a half-made quest can be kept.
// A field that is missing takes the value of a fresh main window.

// A draft that cannot be read: its text names the field that is wrong, or the JSON error.
class DraftError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// Throws DraftError naming the field that is wrong (or the JSON error).
TQuestDefinition parseDraft(const QByteArray& json);
QByteArray serializeDraft(const TQuestDefinition& quest);

// A draft larger than this is refused unread: a quest of a few hundred rows takes well under a
// megabyte.
inline constexpr qint64 MaxDraftBytes = 64 * 1024 * 1024;

// File forms: the error text names the file as well. Saving throws EInOutError on a file failure.
TQuestDefinition loadDraftFile(const QString& path);
void saveDraftFile(const QString& path, const TQuestDefinition& quest);
