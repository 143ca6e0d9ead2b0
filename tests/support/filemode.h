#pragma once

#include "quest/definition.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

// A file's permission bits as the system keeps them (not following a link), -1 when it is missing.
inline int fileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A quest that differs from another by its name alone.
inline TQuestDefinition namedQuest(const char* name)
{
    TQuestDefinition quest;
    quest.Name = QLatin1String(name);
    return quest;
}
