#include "definition.h"

namespace {

// Where "( " first stands, or with blankBefore where " ( " first stands. A large quest cuts
// many thousand entries, and a plain loop over the characters costs far less than a general
// substring search.
qsizetype findOpening(QStringView entry, bool blankBefore)
{
    for (qsizetype i = 0; i + 1 < entry.size(); ++i) {
        if (entry[i] != u'(' || entry[i + 1] != u' ')
            continue;
        if (!blankBefore)
            return i;
        if (i > 0 && entry[i - 1] == u' ')
            return i - 1;
    }
    return -1;
}

} // namespace

qsizetype EntryNameLength(QStringView entry)
{
    return findOpening(entry, true);
}

QStringView EntryIdView(QStringView entry)
{
    const qsizetype at = findOpening(entry, false);
    const QStringView tail = at >= 0 ? entry.sliced(at + 2) : entry.isEmpty() ? entry : entry.sliced(1);
    return tail.size() <= 2 ? QStringView() : tail.chopped(2);
}

QString EntryName(const QString& entry)
{
    const qsizetype at = findOpening(entry, true);
    return at < 0 ? QString() : entry.left(at);
}

QString EntryVariable(const QString& entry)
{
    const qsizetype at = findOpening(entry, true);
    if (at <= 0)
        return QString();
    // Only a to z are raised: the server's scripts are ASCII, and locale rules would
    // change letters the game database spelt otherwise.
    QString name(at, Qt::Uninitialized);
    for (qsizetype i = 0; i < at; ++i) {
        const char16_t c = entry[i].unicode();
        name[i] = QChar(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    return name;
}

QString EntryId(const QString& entry)
{
    return EntryIdView(entry).toString();
}
