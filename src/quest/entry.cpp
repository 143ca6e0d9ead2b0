#include "definition.h"

QString EntryName(const QString& entry)
{
    const qsizetype at = entry.indexOf(QLatin1String(" ( "));
    return at < 0 ? QString() : entry.left(at);
}

QString EntryVariable(const QString& entry)
{
    // Only a to z are raised: the server's scripts are ASCII, and locale rules would
    // change letters the game database spelt otherwise.
    QString name = EntryName(entry);
    for (QChar& c : name) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return name;
}

QString EntryId(const QString& entry)
{
    const qsizetype at = entry.indexOf(QLatin1String("( "));
    const QString tail = at < 0 ? entry.mid(1) : entry.mid(at + 2);
    return tail.size() <= 2 ? QString() : tail.left(tail.size() - 2);
}
