#include "quest/package/packagereader.h"

#include "base/filestatus.h"
#include "base/textfile.h"
#include "quest/package/questrebuilder.h"
#include "quest/package/scriptparser.h"
#include "quest/questtexts.h"
#include "quest/script/scriptlines.h"
#include "quest/script/scriptplan.h"
#include "quest/script/scriptwriter.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// A line as a refusal shows it: control characters as \xNN, and cut, since a hostile line may be
// megabytes long.
QString shownLine(QByteArrayView line)
{
    constexpr qsizetype kShown = 120;
    const QString text = QString::fromUtf8(line.first(qMin(line.size(), kShown * 4)));
    QString shown;
    for (const QChar c : text) {
        if (shown.size() >= kShown) {
            shown += QChar(0x2026);
            break;
        }
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString lineRefusal(const QString& where, const ScriptLines& lines, int index)
{
    const QString shown =
        index < lines.lines.size() ? shownLine(lines.lines[index]) : QStringLiteral("(the end of the file)");
    return QLatin1String(NotAPackage) + where + QStringLiteral("line %1: ").arg(index + 1) + shown;
}

// The first line where what was read and what is written differ, or -1; the written lines are
// met from the given one on. The generator lines may name any version, and the completion check's
// pages may have the doubled apostrophes of earlier versions.
int firstDifference(const ScriptLines& read, const ScriptLines& written, int writtenFrom = 0)
{
    namespace L = ScriptLine;
    static const QByteArrayView generated(L::Generated[0]);
    static const QByteArrayView closing(L::Closing[0]);
    static const QByteArrayView closingEnd(L::Closing[1]);
    static const QByteArrayView gotAll(L::GotAll);
    static const QByteArrayView gotAllOld(L::GotAllDoubled);
    static const QByteArrayView notEnough(L::NotEnough);
    static const QByteArrayView notEnoughOld(L::NotEnoughDoubled);
    const auto closes = [&](QByteArrayView l) {
        return l.size() >= closing.size() + closingEnd.size() && l.startsWith(closing) && l.endsWith(closingEnd) &&
               isVersionText(l.sliced(closing.size(), l.size() - closing.size() - closingEnd.size()));
    };
    const auto opens = [&](QByteArrayView l) {
        return l.startsWith(generated) && isVersionText(l.sliced(generated.size()));
    };
    const int n = int(qMin(read.lines.size(), written.lines.size() - writtenFrom));
    for (int i = 0; i < n; ++i) {
        if (!read.fits(i))
            return i;
        const QByteArrayView r = read.lines[i];
        const QByteArrayView w = written.lines[i + writtenFrom];
        if (r == w || (opens(r) && opens(w)) || (closes(r) && closes(w)) || (r == gotAllOld && w == gotAll) ||
            (r == notEnoughOld && w == notEnough))
            continue;
        return i;
    }
    return read.lines.size() == written.lines.size() - writtenFrom ? -1 : n;
}

// The first line Python 2 refuses for want of a coding line: the first with a byte outside ASCII
// in a script that does not begin with one. -1 when there is none.
int firstUnencodedLine(const ScriptLines& lines)
{
    if (!lines.lines.isEmpty() && lines.lines[0] == QByteArrayView(ScriptLine::Coding))
        return -1;
    for (qsizetype i = 0; i < lines.lines.size(); ++i) {
        for (const char c : lines.lines[i]) {
            if (uchar(c) >= 0x80)
                return int(i);
        }
    }
    return -1;
}

} // namespace

ReadQuest readQuestScript(const QByteArray& script, QChar decimalSeparator)
{
    const ScriptLines lines(script);
    // Earlier builds wrote scripts outside ASCII without a coding line, which Python 2 refuses at
    // the first such line: where nothing fits before it, that is the line to name.
    const int unencoded = firstUnencodedLine(lines);
    const auto refusal = [&](int index) {
        return PackageError(lineRefusal(QString(), lines, unencoded >= 0 ? qMin(index, unencoded) : index));
    };
    ParsedScript parsed;
    try {
        parsed = parseScript(lines);
    } catch (const Mismatch& m) {
        throw refusal(m.index);
    }
    QuestRebuilder rebuilder(parsed, decimalSeparator);
    ReadQuest read = rebuilder.run();

    // One plan for the script and the compile's refusals.
    const ScriptPlan plan(read.quest, decimalSeparator);
    TextFile compiled;
    WriteQuestScript(plan, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), compiled);
    read.script = compiled.memory();
    const ScriptLines written(read.script);
    // The coding line this version writes is not held against a script without one: the lines
    // after it are.
    const int writtenFrom =
        unencoded >= 0 && !written.lines.isEmpty() && written.lines[0] == QByteArrayView(ScriptLine::Coding) ? 1 : 0;
    int first = firstDifference(lines, written, writtenFrom);
    if (writtenFrom > 0 && first < 0)
        first = unencoded;
    const int refused = rebuilder.refusalLine(read.quest, plan.names());
    if (refused >= 0 && (first < 0 || refused < first))
        first = refused;
    if (first >= 0)
        throw refusal(first);

    if (parsed.closingVersion != parsed.version)
        read.notes.prepend(
            QStringLiteral("The closing line names Orvane V %1, the first line Orvane V %2: compiled "
                           "again, both name Orvane V %3")
                .arg(QString::fromUtf8(parsed.closingVersion), read.generator, QLatin1String(GeneratorVersion)));
    if (read.generator != QLatin1String(GeneratorVersion) || parsed.oldApostrophes)
        read.notes.prepend(QStringLiteral("Written by Orvane V %1: compiled again, it carries the lines of Orvane V %2")
                               .arg(read.generator, QLatin1String(GeneratorVersion)) +
                           (parsed.oldApostrophes ? QStringLiteral(", and \"You've\" and \"don't\" where it has "
                                                                   "\"You''ve\" and \"don''t\"")
                                                  : QString()));
    return read;
}

namespace {

// What the import says of a page whose words it read but that the compile writes otherwise.
QString rewrittenPageNote(const QString& name)
{
    return name + QStringLiteral(" is not written as Orvane writes pages: compiled again, its words are written with "
                                 "CR LF line ends and characters outside ASCII as &#NNN; references");
}

// Reads the words of Started.htm or Completed.htm into `text`. What the import says of the page:
// one that is missing, cannot be read as text (a link, no regular file, too large) or is not a
// page with Orvane's HTML around its words is not kept. Empty when it is kept as it is.
QString readPage(const QString& folder, const QString& name, QString& text)
{
    if (entryIsMissing(folder + QLatin1Char('/') + name))
        return name + QStringLiteral(" is missing: compiled again, it is written anew with Orvane's text");
    std::optional<QByteArrayView> body;
    QByteArray page;
    try {
        page = readPackageFile(folder, name);
        body = pageBody(page);
    } catch (const PackageError&) {
    }
    if (!body)
        return name +
               QStringLiteral(" is not the page Orvane writes: compiled again, it is written anew with Orvane's text");
    text = pageTextFromBytes(*body);
    if (PageOpening + pageTextBytes(text) + PageClosing != page)
        return rewrittenPageNote(name);
    return {};
}

} // namespace

ReadQuest readQuestPackage(const QString& folder, QChar decimalSeparator)
{
    const QString dir = QDir::cleanPath(folder);
    const QFileInfo info(dir);
    if (!info.isDir())
        throw PackageError(QLatin1String(NotAPackage) + dir +
                           (info.exists() ? QStringLiteral(" is not a folder") : QStringLiteral(": no such folder")));
    ReadQuest read = readQuestScript(readPackageFile(dir, QStringLiteral("__init__.py")), decimalSeparator);

    const QString startPage = QStringLiteral("Start.htm");
    const QByteArray page = readPackageFile(dir, startPage);
    // The page's words come back, whatever they are; its agree link must be this quest's.
    const std::optional<QByteArrayView> body = pageBody(page, "</a>");
    const QByteArray link = startLinkOpening(read.quest.Name);
    const qsizetype linkAt = body ? body->lastIndexOf(link) : -1;
    if (linkAt < 0) {
        const ScriptLines pageLines(page);
        const int differs = firstDifference(pageLines, ScriptLines(startPageText(read.quest.Name)));
        throw PackageError(lineRefusal(startPage + QLatin1Char(' '), pageLines, qMax(differs, 0)));
    }
    read.quest.Texts.StartPage = pageTextFromBytes(body->first(linkAt));
    read.quest.Texts.AgreeLabel = pageTextFromBytes(body->sliced(linkAt + link.size()));
    if (startPageText(read.quest.Name, read.quest.Texts) != page)
        read.notes.append(rewrittenPageNote(startPage));

    // The compile writes the package into the folder its name gives; one renamed since is left.
    const QString written = QString(read.quest.Name).replace(QLatin1Char(' '), QLatin1Char('_'));
    if (info.fileName() != written)
        read.notes.append(QStringLiteral("The package's folder is %1: compiled again, the quest goes to the folder %2")
                              .arg(info.fileName(), written));
    return read;
}

ReadQuest openQuestPackage(const QString& folder, QChar decimalSeparator)
{
    ReadQuest read = readQuestPackage(folder, decimalSeparator);
    const QString dir = QDir::cleanPath(folder);
    const std::pair<QString, QString TQuestTexts::*> pages[] = {
        {QStringLiteral("Started.htm"), &TQuestTexts::StartedPage},
        {QStringLiteral("Completed.htm"), &TQuestTexts::CompletedPage}};
    for (const auto& [name, text] : pages) {
        if (const QString note = readPage(dir, name, read.quest.Texts.*text); !note.isEmpty())
            read.notes.append(note);
    }
    if (const QStringList others = packageOtherEntries(dir); !others.isEmpty())
        read.notes.append(otherEntriesNote(others));
    return read;
}

QString otherEntriesNote(const QStringList& others)
{
    return QStringLiteral("The package's folder also holds %1, which the game server may run with the script; "
                          "compiled again, they stay as they are")
        .arg(namedList(others));
}
