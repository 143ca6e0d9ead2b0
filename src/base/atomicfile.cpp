/*
 * Builds the wildcard matching writeFileAtomically's temporary names, such as draft.json.1f.tmp.
 */
#include "base/atomicfile.h"

#include <QFileInfo>

QString atomicTemporaryPattern(const QString& path)
{
    return QFileInfo(path).fileName() + QStringLiteral(".*.tmp");
}
