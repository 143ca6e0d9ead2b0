/*
 * Reads and writes a quest draft as one JSON object. Tables that pair a key with a member pointer
 * drive both directions, so a field added to a table is read and written alike. Parsing starts
 * from a default TQuestDefinition and overwrites only what the object holds: a missing key keeps
 * its default, and a wrong type throws a DraftError that names the field. Drop rates stay text and
 * are saved beside the separator they were typed with, so that reading can convert them once the
 * rows are in. The file functions add a size limit, the path in errors and an atomic write.
 */
#include "quest/draft.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/textfile.h"
#include "quest/numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string_view>

namespace {

// A text field as a draft names it.
template <typename Row> struct DraftField {
    // The JSON key. Renaming one loses the value from drafts already saved without any error,
    // because a missing key is accepted and an unknown one is ignored.
    std::string_view name;
    QString Row::*member;
};

// The quest's own texts; its flags and tables are read one by one.
constexpr DraftField<TQuestDefinition> kQuestTextFields[] = {{"name", &TQuestDefinition::Name},
                                                             {"id", &TQuestDefinition::Id},
                                                             {"minLevel", &TQuestDefinition::MinLevel},
                                                             {"xp", &TQuestDefinition::Xp},
                                                             {"sp", &TQuestDefinition::Sp}};
constexpr DraftField<TDropRow> kDropFields[] = {
    {"monster", &TDropRow::Monster}, {"questItem", &TDropRow::QuestItem}, {"dropRate", &TDropRow::DropRate}};
constexpr DraftField<TRewardRow> kRewardFields[] = {{"questItem", &TRewardRow::QuestItem},
                                                    {"questItemCount", &TRewardRow::QuestItemCount},
                                                    {"rewardItem", &TRewardRow::RewardItem},
                                                    {"rewardItemCount", &TRewardRow::RewardItemCount}};
constexpr DraftField<TExchangeRow> kExchangeFields[] = {{"npc", &TExchangeRow::Npc},
                                                        {"itemNeeded", &TExchangeRow::ItemNeeded},
                                                        {"itemNeededCount", &TExchangeRow::ItemNeededCount},
                                                        {"itemReward", &TExchangeRow::ItemReward},
                                                        {"itemRewardCount", &TExchangeRow::ItemRewardCount}};

constexpr std::string_view kSeparatorKey = "decimalSeparator";
// The quest's texts, each only when it is not its default, so drafts of quests whose texts were
// never changed stay as they were.
constexpr std::string_view kTextsKey = "texts";

QLatin1String latin1(std::string_view text)
{
    // The result shares the characters of the text and must not outlive them. The keys passed here
    // are string literals, which last as long as the program.
    return QLatin1String(text.data(), qsizetype(text.size()));
}

// Never returns, so the readers can use the value right after their type check without another
// branch.
[[noreturn]] void wrongType(const QString& field, const char* expected)
{
    throw DraftError(QStringLiteral("field \"%1\" must be %2").arg(field, QLatin1String(expected)));
}

// The place is formed only for the error: a large draft reads many thousand fields.
template <typename Where> void readText(const QJsonObject& object, std::string_view key, Where where, QString& into)
{
    // A missing key gives an undefined value and leaves the target as it was. A JSON null is not
    // undefined, so it fails the type check below and is refused.
    const QJsonValue value = object.value(latin1(key));
    if (value.isUndefined())
        return;
    if (!value.isString())
        wrongType(where() + latin1(key), "a text");
    into = value.toString();
}

// For fields at the top of the draft: the place is empty, so an error names the key alone.
void readText(const QJsonObject& object, std::string_view key, QString& into)
{
    readText(
        object, key, [] { return QString(); }, into);
}

void readFlag(const QJsonObject& object, std::string_view key, bool& into)
{
    const QJsonValue value = object.value(latin1(key));
    if (value.isUndefined())
        return;
    if (!value.isBool())
        wrongType(latin1(key), "true or false");
    into = value.toBool();
}

// Reads a list of row objects, each field a text; fields the row lacks stay empty.
template <typename Row, std::size_t N>
void readRows(const QJsonObject& object, std::string_view key, QList<Row>& into, const DraftField<Row> (&fields)[N])
{
    // A missing list leaves the target untouched, while an empty one is accepted and adds no rows.
    const QJsonValue value = object.value(latin1(key));
    if (value.isUndefined())
        return;
    if (!value.isArray())
        wrongType(latin1(key), "a list");
    const QJsonArray rows = value.toArray();
    into.reserve(into.size() + rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Rows are numbered from 1 in errors, so a wrong rate in the second drop row is told as
        // "drops[2].dropRate".
        const auto where = [key, i] { return QStringLiteral("%1[%2]").arg(latin1(key)).arg(i + 1); };
        if (!rows[i].isObject())
            wrongType(where(), "an object");
        const QJsonObject rowObject = rows[i].toObject();
        // A new row for each object, so a field it lacks cannot carry over from the row before.
        Row row;
        for (const auto& [name, member] : fields)
            readText(
                rowObject, name, [&where] { return where() + QLatin1Char('.'); }, row.*member);
        into.append(row);
    }
}

// The separator the draft's rates were typed with, when it names one.
std::optional<QChar> readSeparator(const QJsonObject& object)
{
    const QJsonValue value = object.value(latin1(kSeparatorKey));
    if (value.isUndefined())
        return std::nullopt;
    // The size counts UTF-16 units, so a character that needs two of them is refused, as is an
    // empty text.
    if (!value.isString() || value.toString().size() != 1)
        wrongType(latin1(kSeparatorKey), "one character");
    const QChar separator = value.toString().front();
    if (!canSeparateDecimals(separator))
        throw DraftError(
            QStringLiteral("field \"%1\" must not be a digit, a sign, e, E or a blank").arg(latin1(kSeparatorKey)));
    return separator;
}

// Only the keys in kQuestTexts are looked up. A text the draft lacks keeps the default already in
// the target, and an error names it as "texts." and its key.
void readTexts(const QJsonObject& object, TQuestTexts& into)
{
    const QJsonValue value = object.value(latin1(kTextsKey));
    if (value.isUndefined())
        return;
    if (!value.isObject())
        wrongType(latin1(kTextsKey), "an object");
    const QJsonObject texts = value.toObject();
    for (const QuestText& text : kQuestTexts)
        readText(
            texts, text.key, [] { return QString(latin1(kTextsKey)) + QLatin1Char('.'); }, into.*text.text);
}

QJsonObject writeTexts(const TQuestTexts& texts)
{
    // Built once and only compared with. A text equal to its default is left out, so the draft
    // takes the default of whichever program reads it. A text the user emptied is still written
    // when its default is not empty.
    static const TQuestTexts defaults;
    QJsonObject object;
    for (const QuestText& text : kQuestTexts) {
        if (texts.*text.text != defaults.*text.text)
            object.insert(QLatin1String(text.key), texts.*text.text);
    }
    return object;
}

// Writes every field of a row, empty ones too, and keeps the order of the rows.
template <typename Row, std::size_t N> QJsonArray writeRows(const QList<Row>& rows, const DraftField<Row> (&fields)[N])
{
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        for (const auto& [name, member] : fields)
            object.insert(latin1(name), row.*member);
        array.append(object);
    }
    return array;
}

} // namespace

TQuestDefinition parseDraft(const QByteArray& json, QChar decimalSeparator)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DraftError(
            QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    // Valid JSON is not enough: a list at the top level is refused here.
    if (!document.isObject())
        throw DraftError(QStringLiteral("a draft must be one JSON object"));
    const QJsonObject object = document.object();

    TQuestDefinition quest;
    for (const auto& [name, member] : kQuestTextFields)
        readText(object, name, quest.*member);
    readFlag(object, "repeatable", quest.Repeatable);
    readFlag(object, "giveXp", quest.GiveXp);
    readRows(object, "drops", quest.Drops, kDropFields);
    readRows(object, "rewards", quest.Rewards, kRewardFields);
    readRows(object, "exchanges", quest.Exchanges, kExchangeFields);
    readTexts(object, quest.Texts);

    // Starters are plain texts rather than objects, so readRows does not fit. The checks and the
    // numbering from 1 are the same.
    const QJsonValue starters = object.value(QLatin1String("starterNpcs"));
    if (!starters.isUndefined()) {
        if (!starters.isArray())
            wrongType(QStringLiteral("starterNpcs"), "a list");
        const QJsonArray list = starters.toArray();
        quest.StarterNpcs.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isString())
                wrongType(QStringLiteral("starterNpcs[%1]").arg(i + 1), "a text");
            quest.StarterNpcs.append(list[i].toString());
        }
    }

    // Must follow the reading of the drops, whose rates it rewrites. A draft naming "," and read
    // with "." has its "12,5" passed through convertDropRate. Without a named separator, or with
    // the same one, the rates stay as typed.
    if (const std::optional<QChar> typedWith = readSeparator(object); typedWith && *typedWith != decimalSeparator) {
        for (TDropRow& row : quest.Drops)
            row.DropRate = convertDropRate(row.DropRate, *typedWith, decimalSeparator);
    }
    return quest;
}

// The separator given must be the one the quest's rates are typed with. It is written every time,
// because parseDraft converts nothing when a draft names none.
QByteArray serializeDraft(const TQuestDefinition& quest, QChar decimalSeparator)
{
    QJsonObject object;
    object.insert(latin1(kSeparatorKey), QString(decimalSeparator));
    for (const auto& [name, member] : kQuestTextFields)
        object.insert(latin1(name), quest.*member);
    object.insert(QLatin1String("repeatable"), quest.Repeatable);
    object.insert(QLatin1String("giveXp"), quest.GiveXp);
    object.insert(QLatin1String("drops"), writeRows(quest.Drops, kDropFields));
    object.insert(QLatin1String("rewards"), writeRows(quest.Rewards, kRewardFields));
    object.insert(QLatin1String("starterNpcs"), QJsonArray::fromStringList(quest.StarterNpcs));
    object.insert(QLatin1String("exchanges"), writeRows(quest.Exchanges, kExchangeFields));
    // With all texts at their defaults the object is empty and the key is left out altogether.
    if (const QJsonObject texts = writeTexts(quest.Texts); !texts.isEmpty())
        object.insert(latin1(kTextsKey), texts);
    // The quote in the pattern below limits the replacement to U+FEFF at the start of a text.
    // Where an escaped quote inside a text comes before it, the escape still reads back as the
    // same character.
    QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Qt writes U+FEFF as it stands but reads a text that starts with it through
    // QString::fromUtf8, which drops it: written as an escape it comes back.
    json.replace("\"\xEF\xBB\xBF", "\"\\ufeff");
    return json;
}

TQuestDefinition loadDraftFile(const QString& path, QChar decimalSeparator)
{
    QByteArray content;
    try {
        // The limit applies to the read, so an oversized file is not handed to the parser.
        content = readWholeFile(path, MaxDraftBytes);
        return parseDraft(content, decimalSeparator);
    } catch (const OrvaneError& e) {
        // An OrvaneError from the read or the parse leaves as a DraftError with the path in front,
        // so a caller catches one type for both and can show which file failed.
        throw DraftError(path + QStringLiteral(": ") + e.text());
    }
}

// The whole JSON is formed in memory before writeFileAtomically is entered, so an exception while
// forming it leaves the disk untouched.
void saveDraftFile(const QString& path, const TQuestDefinition& quest, QChar decimalSeparator)
{
    // A failed save never costs the old draft; a new draft gets what the umask allows.
    writeFileAtomically(path, serializeDraft(quest, decimalSeparator), 0666);
}
