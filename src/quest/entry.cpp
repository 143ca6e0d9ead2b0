#include "quest/definition.h"

// The id rule looks for the first "( ", the name rule for the first " ( "; both are found in
// one plain loop over the characters, which costs far less than a general substring search.
EntryCut cutEntry(QStringView entry)
{
    const qsizetype n = entry.size();
    qsizetype idOpen = -1;
    EntryCut cut;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (entry[i] != u'(' || entry[i + 1] != u' ')
            continue;
        if (idOpen < 0)
            idOpen = i;
        if (i > 0 && entry[i - 1] == u' ') {
            cut.nameLength = i - 1;
            break;
        }
    }
    const QStringView tail = idOpen >= 0 ? entry.sliced(idOpen + 2) : entry.isEmpty() ? entry : entry.sliced(1);
    cut.id = tail.size() <= 2 ? QStringView() : tail.chopped(2);
    return cut;
}

QString EntryName(const QString& entry)
{
    const qsizetype at = cutEntry(entry).nameLength;
    return at < 0 ? QString() : entry.left(at);
}

QString EntryVariable(const QString& entry)
{
    const qsizetype at = cutEntry(entry).nameLength;
    if (at <= 0)
        return QString();
    QString name(at, Qt::Uninitialized);
    for (qsizetype i = 0; i < at; ++i)
        name[i] = QChar(raisedLetter(entry[i].unicode()));
    return name;
}

QString EntryId(const QString& entry)
{
    return cutEntry(entry).id.toString();
}

bool isRefusedQuestName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return true;
    for (QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return true;
    }
    return false;
}
