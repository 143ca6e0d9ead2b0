#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a file is, as far as reading it goes: which file (device and inode), its kind, size, and
// the times of its last change of content and of anything else. Any write, rename or replacement
// changes it. A link is looked at itself. When there is no such file, "-" and the error number.
// `modified`, when given, gets the file's last change of content (seconds since the epoch) when
// there is such a file.
QString fileSignature(const QString& path, std::optional<qint64>* modified = nullptr);

// True when something (a link too, not followed) lies at the path.
bool entryExists(const QString& path);

// True when nothing lies at the path, a link not followed.
bool entryIsMissing(const QString& path);

// The folders in a folder (links to folders too; hidden ones, named with a leading dot, not). A
// name that is not in the file system's encoding does not come back from its text: it is told as
// `notEncoded` followed by its bytes, those above ASCII as \xNN. Throws EInOutError when the
// folder cannot be read.
QStringList subfolderNames(const QString& path, QChar notEncoded);
