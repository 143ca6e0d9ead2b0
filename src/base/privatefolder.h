#pragma once

#include <QString>

// A folder the program reads its own files back from is trusted only when it belongs to the
// user and no one else can write in it, as ssh holds ~/.ssh: anyone who can write there can
// plant what the program reads. Returns why the folder is not trusted ("belongs to another
// user", "can be written by other users"), or an empty text when it is, or when it is not
// there (the program makes it owner-only).
QString whyFolderNotPrivate(const QString& folder);
