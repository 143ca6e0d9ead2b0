#include "quest/package/packagenaming.h"

#include "quest/questtexts.h"
#include "quest/script/scriptwriter.h"

#include <optional>

namespace {

// Whether an entry's name would be its variable as it stands, and that variable; a name that
// needs cleaning gives its variable only with the rest of the quest.
std::optional<QString> usableVariable(const QString& entry)
{
    const QString variable = EntryVariable(entry);
    if (variable.isEmpty() || isAsciiDigit(variable.front()))
        return std::nullopt;
    for (const QChar c : variable) {
        if (!isWordChar(c.unicode()))
            return std::nullopt;
    }
    return variable;
}

} // namespace

NamingReport nameEntries(ReadQuest& read, const EntryNames& names)
{
    NamingReport report;
    TQuestDefinition& q = read.quest;
    const auto compilesTheSame = [&] { return questScriptText(q, read.decimalSeparator) == read.script; };

    // A name that is its variable as it stands keeps every variable of the quest as it is, so
    // those go in together. A name that needs cleaning gives its variable only with the rest of
    // the quest (a cleaned name another id holds gets its id appended): those whose cleaned form
    // could give the variable go in together next, and one by one when that does not compile the
    // same. Names that cannot give the variable are not tried.
    struct Change {
        QString* text;
        QStringList names; // in the window's order; the first is put in first
    };
    QList<Change> usable, cleaned;
    for (const ReadQuest::Entry& e : std::as_const(read.entries)) {
        if (!e.idRead) {
            ++report.unread;
            continue;
        }
        ++report.entries;
        QString& text = entryText(q, e.role, e.row);
        const QStringList found = names ? names(e.role, EntryId(text)) : QStringList();
        if (found.isEmpty()) {
            ++report.notHeld;
            continue;
        }
        const QString variable = EntryVariable(text);
        QStringList plausible;
        for (const QString& name : found) {
            if (const std::optional<QString> asItStands = usableVariable(name)) {
                if (*asItStands == variable)
                    plausible.append(name);
                continue;
            }
            const QString cleanedName = cleanedIdentifier(EntryVariable(name));
            if (cleanedName == variable || variable.startsWith(cleanedName + QLatin1Char('_')))
                plausible.append(name);
        }
        if (plausible.isEmpty())
            ++report.otherVariable;
        else if (usableVariable(plausible.front()))
            usable.append({&text, plausible});
        else
            cleaned.append({&text, plausible});
    }

    // Puts each entry's first name in; when the quest no longer compiles the same, takes them
    // out again.
    const auto tryNames = [&](const QList<Change>& changes) {
        QStringList before;
        for (const Change& c : changes) {
            before.append(*c.text);
            *c.text = c.names.front();
        }
        if (compilesTheSame())
            return true;
        for (qsizetype i = 0; i < changes.size(); ++i)
            *changes[i].text = before[i];
        return false;
    };
    if (tryNames(usable))
        report.named += int(usable.size());
    else
        cleaned = usable + cleaned; // not expected: names kept as they stand change no variable
    if (tryNames(cleaned)) {
        report.named += int(cleaned.size());
        return report;
    }
    for (const Change& c : std::as_const(cleaned)) {
        bool named = false;
        for (const QString& name : c.names) {
            if ((named = tryNames({{c.text, {name}}})))
                break;
        }
        ++(named ? report.named : report.otherVariable);
    }
    return report;
}
