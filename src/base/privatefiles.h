#pragma once

#include <QString>

// The owner-only files and folders the program keeps its settings and state in. On Windows the
// modes do not apply: a new file or folder gets the access list of the folder it is made in,
// which under the user's profile is the user's own.

// True when nothing at all lies at the path.
bool pathIsMissing(const QString& path);

// Creates an empty file that must not exist yet, with `mode`, so it never exists for a moment with
// wider access. Throws EInOutError (Create).
void createNewFile(const QString& path, int mode);

// Makes one folder owner-only (0700); one that is there already is left as it is. Throws
// EInOutError (Create).
void makeOwnerOnlyFolder(const QString& folder);

// Narrows an existing folder to its owner (0700). A failure is not reported: it shows up when a
// file inside is created or checked.
void restrictFolderToOwner(const QString& folder);
