#pragma once

#include "base/errors.h"
#include "quest/definition.h"

#include <QByteArray>
#include <QString>

// Quest drafts: a TQuestDefinition as one JSON object, so a half-made quest can be kept.
// A field that is missing takes the value of a fresh main window.
//
// Drop rates are decimal texts typed with the separator of the machine they were typed on. A
// draft names it ("decimalSeparator"), and reading gives its rates with the separator in use
// (see convertDropRate), so a draft opens and compiles alike on any machine. A draft that does
// not name one is read with its rates as they stand.

// A draft that cannot be read: its text names the field that is wrong, or the JSON error.
class DraftError : public OrvaneError {
public:
    using OrvaneError::OrvaneError;
};

// Throws DraftError naming the field that is wrong (or the JSON error). `decimalSeparator` is the
// one in use: the drop rates come back written with it.
TQuestDefinition parseDraft(const QByteArray& json, QChar decimalSeparator);
// `decimalSeparator` is the one the quest's drop rates are written with.
QByteArray serializeDraft(const TQuestDefinition& quest, QChar decimalSeparator);

// A draft larger than this is refused unread: a quest of a few hundred rows takes well under a
// megabyte.
inline constexpr qint64 MaxDraftBytes = 64 * 1024 * 1024;

// File forms: the error text names the file as well. Saving throws EInOutError on a file failure.
TQuestDefinition loadDraftFile(const QString& path, QChar decimalSeparator);
void saveDraftFile(const QString& path, const TQuestDefinition& quest, QChar decimalSeparator);
