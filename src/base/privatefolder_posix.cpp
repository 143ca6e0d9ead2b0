/*
 * Judges a folder by its owner and its write bits.
 */
#include "base/privatefolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QString whyFolderNotPrivate(const QString& folder)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user");
    // Mode 0755 passes; 0775 fails on the group's write bit.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("can be written by other users");
    return {};
}
