/*
 * Builds the bytes of a quest's pages and reads a package folder back: the words of its pages, the
 * quest its script declares and the entries lying beside them. Pages are written and recognised by
 * the same constants, so pageBody undoes what the page builders wrap around the words. For a
 * script, readPackageScript looks at the file's kind first, then hands the bytes to findQuestLine
 * and questCalls, and packageQuestLine keeps only the quest from that. readPackageFile reports
 * trouble by throwing, readPackageScript by the kind it returns. Nothing is remembered between
 * calls but constant patterns and names.
 */
#include "quest/package/questpackage.h"

#include "base/textfile.h"
#include "quest/numbers.h"
#include "quest/questtexts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray startPageText(const QString& name, const TQuestTexts& texts)
{
    // The link is Orvane's: the operator's words stand before it and inside it, never in its action.
    return PageOpening + pageTextBytes(texts.StartPage) + startLinkOpening(name) + pageTextBytes(texts.AgreeLabel) +
           "</a>" + PageClosing;
}

// The name goes in with its blanks, unlike the folder's name, which has "_" in their place.
QByteArray startLinkOpening(const QString& name)
{
    return "<br><a action=\"bypass -h Quest " + name.toUtf8() + " agree\">";
}

QByteArray startedPageText(const TQuestTexts& texts)
{
    return PageOpening + pageTextBytes(texts.StartedPage) + PageClosing;
}

QByteArray completedPageText(const TQuestTexts& texts)
{
    return PageOpening + pageTextBytes(texts.CompletedPage) + PageClosing;
}

std::optional<QByteArrayView> pageBody(QByteArrayView page, QByteArrayView closing)
{
    if (page.endsWith("\r\n"))
        page.chop(2);
    else if (page.endsWith('\n') || page.endsWith('\r'))
        page.chop(1);
    // PageClosing loses its own CR LF here because the page has just lost its line end; both are
    // compared without one.
    const QByteArrayView opening(PageOpening);
    const QByteArrayView pageClosing = QByteArrayView(PageClosing).chopped(2);
    // The size is tested first so that opening and closing cannot share bytes and the length below
    // cannot turn negative. With no `closing`, 12 bytes of opening and 14 of closing leave 4
    // words' bytes of a 30-byte page. The result is a view into `page`, whose bytes must outlive
    // it.
    if (page.size() < opening.size() + closing.size() + pageClosing.size() || !page.startsWith(opening) ||
        !page.endsWith(pageClosing) || !page.chopped(pageClosing.size()).endsWith(closing))
        return std::nullopt;
    return page.sliced(opening.size(), page.size() - opening.size() - closing.size() - pageClosing.size());
}

QString questFolderName(const QString& name)
{
    // "Lost Ring" becomes "Lost_Ring", so two names that differ only in blank and "_" share one
    // folder.
    return QString(name).replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString questFolder(const QString& pathWithSeparator, const QString& name)
{
    return pathWithSeparator + questFolderName(name) + QLatin1Char('/');
}

std::optional<QuestLineParts> questLineParts(QByteArrayView line)
{
    const QByteArrayView prefix(QuestLineForm[0]), afterId(QuestLineForm[1]), between(QuestLineForm[2]),
        end(QuestLineForm[3]);
    if (!line.startsWith(prefix) || !line.endsWith(end))
        return std::nullopt;
    // Prefix and end cannot overlap in a short line, since one ends in "(" and the other begins
    // with a quote, so both cuts stay in range.
    const QByteArrayView rest = line.sliced(prefix.size()).chopped(end.size()); // ID,"NAME", "NAME
    const qsizetype idEnd = rest.indexOf(afterId);
    if (idEnd <= 0)
        return std::nullopt;
    // NAME", "NAME: the name twice, so the length says where the first one ends.
    const QByteArrayView names = rest.sliced(idEnd + afterId.size());
    if (names.size() < between.size() || (names.size() - between.size()) % 2 != 0)
        return std::nullopt;
    // For Abc", "Abc the size is 10 and the separator takes 4, which leaves n = 3. Going by length
    // rather than searching for the separator lets a name hold quotes, or even the separator
    // itself.
    const qsizetype n = (names.size() - between.size()) / 2;
    if (names.sliced(n, between.size()) != between || names.first(n) != names.last(n))
        return std::nullopt;
    return QuestLineParts{rest.first(idEnd), names.first(n)};
}

namespace {

// Where the line from `at` on ends as Python ends lines: at the next CR or LF, or the end.
qsizetype lineEnd(QByteArrayView script, qsizetype at)
{
    qsizetype end = at;
    while (end < script.size() && script[end] != '\r' && script[end] != '\n')
        ++end;
    return end;
}

} // namespace

// Unlike questLineParts, this takes the ID as any text without commas, brackets, quotes or "#",
// even an empty one; whether it is a number is for serverQuestId to say. The pattern is anchored
// at the line's start, so an indented call is no quest line.
std::optional<QuestLine> findQuestLine(QByteArrayView script)
{
    // The call as Python reads it: a string either quoted, any blanks, a comment after it.
    static const QRegularExpression questLine(QStringLiteral(
        "^QUEST[ \\t\\f]*=[ \\t\\f]*Quest[ \\t\\f]*\\(([^,()#\"']*),[ \\t\\f]*(?:\"([^\"\\\\]*)\"|'([^'\\\\]*)')"
        "[ \\t\\f]*,[ \\t\\f]*(?:\"[^\"\\\\]*\"|'[^'\\\\]*')[ \\t\\f]*\\)[ \\t\\f]*(?:#.*)?$"));
    qsizetype at = 0;
    while (at < script.size()) {
        const qsizetype end = lineEnd(script, at);
        const QByteArrayView line = script.sliced(at, end - at);
        // A cheap test on the bytes, so that only lines that may match are decoded and put to the
        // pattern.
        if (line.startsWith("QUEST")) {
            const QRegularExpressionMatch m = questLine.match(QString::fromUtf8(line));
            if (m.hasMatch()) {
                // Asks where group 2 starts, not whether it has text: an empty name in double
                // quotes must not fall through to the single-quoted group.
                const QString name = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
                return QuestLine{m.captured(1), name};
            }
        }
        // CR LF counts as one line end: in "a\r\nb" the line ends at 1 and the next begins at 3.
        at = end + (end + 1 < script.size() && script[end] == '\r' && script[end + 1] == '\n' ? 2 : 1);
    }
    return std::nullopt;
}

std::optional<qint64> serverQuestId(QStringView id)
{
    return pythonWholeNumber(id);
}

bool sameQuestId(QStringView a, QStringView b)
{
    const std::optional<qint64> x = serverQuestId(a);
    // Without the test of x, two IDs that cannot be read would pass as the same quest, as two
    // empty optionals are equal.
    return x && x == serverQuestId(b);
}

QByteArray readPackageFile(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    struct stat info;
    // lstat looks at the entry itself, so a link is seen as a link and gets its own refusal. The
    // entry may change before it is read, so the read is told not to follow links either.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            throw PackageError(QLatin1String(NotAPackage) + QStringLiteral("no ") + name);
        throw PackageError(QLatin1String(NotAPackage) + name + QStringLiteral(": ") +
                           EInOutError::fromErrno(errno, EInOutError::Operation::Open).text());
    }
    if (S_ISLNK(info.st_mode))
        throw PackageError(QLatin1String(NotAPackage) + name + QStringLiteral(" is a symbolic link"));
    if (S_ISDIR(info.st_mode))
        throw PackageError(QLatin1String(NotAPackage) + name + QStringLiteral(" is a folder"));
    try {
        return readWholeFile(path, MaxPackageFileBytes, FollowLink::No);
    } catch (const EInOutError& e) {
        throw PackageError(QLatin1String(NotAPackage) + name + QStringLiteral(": ") + e.text());
    }
}

namespace {

// The lines, ended as Python ends them, that call Quest( (the quest class the script defines,
// each call a quest of its own), the class's own line aside.
int questCalls(QByteArrayView script)
{
    // The lookbehind passes over longer names and attributes: MyQuest( and x.Quest( are not
    // counted. A line counts once, however many calls it holds.
    static const QRegularExpression call(QStringLiteral("(?<![\\w.])Quest[ \\t\\f]*\\("));
    int calls = 0;
    qsizetype at = 0;
    while (at < script.size()) {
        const qsizetype end = lineEnd(script, at);
        const QByteArrayView line = script.sliced(at, end - at);
        if (line.contains("Quest") && !line.trimmed().startsWith("class ") &&
            call.match(QString::fromUtf8(line)).hasMatch())
            ++calls;
        // Steps one byte even over CR LF; the empty line this yields holds no call, so the count
        // stays right.
        at = end + 1;
    }
    return calls;
}

} // namespace

PackageScript readPackageScript(const QString& folder)
{
    PackageScript found;
    const QString path = folder + QLatin1Char('/') + QLatin1String(ScriptFile);
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        if (errno != ENOENT) {
            found.kind = PackageScript::Kind::Unreadable;
            found.why = EInOutError::fromErrno(errno, EInOutError::Operation::Open).text();
        }
        // With ENOENT the kind is still None, its initial value.
        return found;
    }
    if (S_ISLNK(info.st_mode)) {
        found.kind = PackageScript::Kind::Link;
        found.target = QFile::symLinkTarget(path);
        if (found.target.isEmpty()) {
            QByteArray target(4096, '\0');
            const ssize_t n = ::readlink(name.constData(), target.data(), size_t(target.size()));
            // readlink writes no terminating null, so n alone says where the target ends; one
            // longer than the buffer is cut.
            found.target = n > 0 ? QFile::decodeName(target.left(n)) : QStringLiteral("(unknown)");
        }
        return found;
    }
    if (!S_ISREG(info.st_mode)) {
        found.kind = PackageScript::Kind::Special;
        return found;
    }
    try {
        const QByteArray script = readWholeFile(path, MaxPackageFileBytes, FollowLink::No);
        const std::optional<QuestLine> quest = findQuestLine(script);
        found.kind = quest ? PackageScript::Kind::Quest : PackageScript::Kind::NoQuest;
        if (quest)
            found.quest = *quest;
        // The quest line is itself a Quest( call and was counted with the others: three calling
        // lines, one of them the quest line, leave 2.
        found.moreQuests = questCalls(script) - (quest ? 1 : 0);
    } catch (const OrvaneError& e) {
        found.kind = PackageScript::Kind::Unreadable;
        found.why = e.text();
    }
    return found;
}

std::optional<QuestLine> packageQuestLine(const QString& folder)
{
    const PackageScript script = readPackageScript(folder);
    if (script.kind != PackageScript::Kind::Quest)
        return std::nullopt;
    return script.quest;
}

QStringList packageOtherEntries(const QString& folder)
{
    static const QSet<QByteArray> own{ScriptFile, StartedPageFile, CompletedPageFile, StartPageFile};
    QStringList others;
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    // A folder that cannot be opened gives the same empty list as one with nothing besides its
    // four files.
    if (!dir)
        return others;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == ".." || own.contains(name))
            continue;
        struct stat info;
        // A link to a folder is not followed and so gets no "/", nor does an entry whose stat
        // fails.
        const bool isFolder =
            ::fstatat(::dirfd(dir), d->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        QString shown;
        for (const QChar c : QFile::decodeName(name)) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
        others.append(isFolder ? shown + QLatin1Char('/') : shown);
    }
    ::closedir(dir);
    // readdir promises no order; sorting keeps the result the same from one call to the next.
    others.sort();
    return others;
}

QString namedList(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}
