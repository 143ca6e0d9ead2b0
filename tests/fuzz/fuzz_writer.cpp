// The entry rules and the script writer on definitions made from arbitrary bytes.
//
// Input: one byte of flags (bit 0 repeatable, bit 1 give XP, bit 2 a point as the decimal
// separator instead of a comma, bit 3 the texts in Latin-1 instead of UTF-8), then fields
// split at "|": name, ID, level, XP, SP, and then rows, each led by a tag field:
// D monster|item|rate, R item|count|reward|count, S npc, X npc|needed|count|reward|count.
//
// Checked: the entry rules against plain reimplementations; the writer either writes or
// stops with EConvertError (any other exception ends the run); the same definition always
// gives the same bytes, also through a real file; every line written, including those
// before a stop, ends in CR LF, and with no CR or LF in any field there is no other CR or LF.

#include "base/errors.h"
#include "base/textfile.h"
#include "fuzzcheck.h"
#include "quest/definition.h"
#include "quest/numbers.h"
#include "quest/script/scriptwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace {

std::u16string u16(const QString& text)
{
    return text.toStdU16String();
}

QString entryNameReference(const QString& entry)
{
    const std::u16string text = u16(entry);
    const size_t at = text.find(u" ( ");
    return at == std::u16string::npos ? QString() : QString::fromStdU16String(text.substr(0, at));
}

QString entryIdReference(const QString& entry)
{
    const std::u16string text = u16(entry);
    const size_t at = text.find(u"( ");
    std::u16string tail;
    if (at != std::u16string::npos)
        tail = text.substr(at + 2);
    else if (!text.empty())
        tail = text.substr(1);
    return tail.size() <= 2 ? QString() : QString::fromStdU16String(tail.substr(0, tail.size() - 2));
}

void checkEntryRules(const QString& entry)
{
    const QString name = entryNameReference(entry);
    std::u16string upper = u16(name);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    FUZZ_CHECK(EntryName(entry) == name, "EntryName('%s')", shown(entry).constData());
    FUZZ_CHECK(EntryVariable(entry) == QString::fromStdU16String(upper), "EntryVariable('%s')",
               shown(entry).constData());
    FUZZ_CHECK(EntryId(entry) == entryIdReference(entry), "EntryId('%s') gave '%s'", shown(entry).constData(),
               shown(EntryId(entry)).constData());
}

struct Run {
    QByteArray bytes;
    QString error; // empty when the writer finished
};

Run writeToMemory(const TQuestDefinition& quest, QChar separator)
{
    TextFile memory;
    Run run;
    try {
        WriteQuestScript(quest, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), separator, memory);
    } catch (const EConvertError& e) {
        run.error = e.text();
        FUZZ_CHECK(!run.error.isEmpty(), "a conversion error without a text");
    }
    run.bytes = memory.memory();
    return run;
}

Run writeToFile(const TQuestDefinition& quest, QChar separator)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvane-fuzz-writer-XXXXXX"));
    FUZZ_CHECK(folder.isValid(), "cannot make a temporary folder");
    const QString path = folder.filePath(QStringLiteral("__init__.py"));
    Run run;
    {
        TextFile file;
        file.create(path);
        try {
            WriteQuestScript(quest, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), separator, file);
            file.close();
        } catch (const EConvertError& e) {
            run.error = e.text(); // the file is abandoned as far as it got, as the compile command leaves it
        }
    }
    QFile back(path);
    FUZZ_CHECK(back.open(QIODevice::ReadOnly), "cannot read back %s", qPrintable(path));
    run.bytes = back.readAll();
    return run;
}

// Every line ends in CR LF; with clean fields no CR or LF stands anywhere else.
void checkLineEnds(const QByteArray& bytes, bool fieldsClean)
{
    FUZZ_CHECK(bytes.isEmpty() || bytes.endsWith("\r\n"), "output does not end in CR LF");
    if (!fieldsClean)
        return;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r')
            FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '\n', "bare CR at byte %lld", (long long)i);
        if (bytes[i] == '\n')
            FUZZ_CHECK(i > 0 && bytes[i - 1] == '\r', "bare LF at byte %lld", (long long)i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = (flags & 8) ? QString::fromLatin1(rest) : QString::fromUtf8(rest);
    const QStringList fields = text.split(QLatin1Char('|'));
    qsizetype next = 0;
    const auto field = [&] { return next < fields.size() ? fields[next++] : QString(); };

    TQuestDefinition quest;
    quest.Repeatable = flags & 1;
    quest.GiveXp = flags & 2;
    const QChar separator = (flags & 4) ? QLatin1Char('.') : QLatin1Char(',');
    quest.Name = field();
    quest.Id = field();
    quest.MinLevel = field();
    quest.Xp = field();
    quest.Sp = field();
    while (next < fields.size()) {
        const QString tag = field();
        if (tag == QLatin1String("D")) {
            TDropRow row;
            row.Monster = field();
            row.QuestItem = field();
            row.DropRate = field();
            quest.Drops.append(row);
        } else if (tag == QLatin1String("R")) {
            TRewardRow row;
            row.QuestItem = field();
            row.QuestItemCount = field();
            row.RewardItem = field();
            row.RewardItemCount = field();
            quest.Rewards.append(row);
        } else if (tag == QLatin1String("S")) {
            quest.StarterNpcs.append(field());
        } else if (tag == QLatin1String("X")) {
            TExchangeRow row;
            row.Npc = field();
            row.ItemNeeded = field();
            row.ItemNeededCount = field();
            row.ItemReward = field();
            row.ItemRewardCount = field();
            quest.Exchanges.append(row);
        }
    }

    for (const QString& f : fields)
        checkEntryRules(f);
    const bool fieldsClean = !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));

    const Run first = writeToMemory(quest, separator);
    checkLineEnds(first.bytes, fieldsClean);
    if (!first.error.isEmpty()) {
        // The stop names one of the rates, or says that a rate is out of range.
        bool known = first.error == QLatin1String("Invalid floating point operation");
        for (const TDropRow& row : quest.Drops)
            known = known || first.error == QLatin1Char('\'') + row.DropRate +
                                                QStringLiteral("' is not a valid floating point value");
        FUZZ_CHECK(known, "unexpected stop: %s", shown(first.error).constData());
    } else {
        // A finished script ends with the closing comment.
        const QByteArray closing =
            QByteArray("#\r\n# Orvane V ") + GeneratorVersion + QByteArray(" created by Tessaly\r\n#\r\n");
        FUZZ_CHECK(first.bytes.endsWith(closing), "the script does not end with the closing comment");
    }

    const Run second = writeToMemory(quest, separator);
    FUZZ_CHECK(second.bytes == first.bytes && second.error == first.error, "writing twice gave different results");
    const Run onDisk = writeToFile(quest, separator);
    FUZZ_CHECK(onDisk.bytes == first.bytes && onDisk.error == first.error,
               "the file differs from the text written to memory (%lld against %lld bytes)",
               (long long)onDisk.bytes.size(), (long long)first.bytes.size());
    return 0;
}
