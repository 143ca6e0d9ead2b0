#pragma once

#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Every entry below a folder with its content ("/" for a folder, "-> target" for a link),
// so a test can show that nothing else changed.
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root).relativeFilePath(info.filePath());
        if (info.isSymLink())
            all.insert(name, "-> " + QFile::encodeName(info.symLinkTarget()));
        else
            all.insert(name, info.isDir() ? QByteArray("/") : readFile(info.filePath()));
    }
    return all;
}
