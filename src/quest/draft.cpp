#include "draft.h"

#include "atomicfile.h"
#include "errors.h"
#include "textfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

[[noreturn]] void wrongType(const QString& field, const char* expected)
{
    throw DraftError(QStringLiteral("field \"%1\" must be %2").arg(field, QLatin1String(expected)));
}

// The place is formed only for the error: a large draft reads many thousand fields.
template <typename Where> void readText(const QJsonObject& object, const char* key, Where where, QString& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (!value.isString())
        wrongType(where() + QLatin1String(key), "a text");
    into = value.toString();
}

void readText(const QJsonObject& object, const char* key, QString& into)
{
    readText(
        object, key, [] { return QString(); }, into);
}

void readFlag(const QJsonObject& object, const char* key, bool& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (!value.isBool())
        wrongType(QLatin1String(key), "true or false");
    into = value.toBool();
}

// Reads a list of row objects, each field a text; fields the row lacks stay empty.
template <typename Row>
void readRows(const QJsonObject& object, const char* key, QList<Row>& into,
              std::initializer_list<std::pair<const char*, QString Row::*>> fields)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return;
    if (!value.isArray())
        wrongType(QLatin1String(key), "a list");
    const QJsonArray rows = value.toArray();
    into.reserve(into.size() + rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto where = [key, i] { return QStringLiteral("%1[%2]").arg(QLatin1String(key)).arg(i + 1); };
        if (!rows[i].isObject())
            wrongType(where(), "an object");
        const QJsonObject rowObject = rows[i].toObject();
        Row row;
        for (const auto& [name, member] : fields)
            readText(
                rowObject, name, [&where] { return where() + QLatin1Char('.'); }, row.*member);
        into.append(row);
    }
}

template <typename Row>
QJsonArray writeRows(const QList<Row>& rows, std::initializer_list<std::pair<const char*, QString Row::*>> fields)
{
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        for (const auto& [name, member] : fields)
            object.insert(QLatin1String(name), row.*member);
        array.append(object);
    }
    return array;
}

const std::initializer_list<std::pair<const char*, QString TDropRow::*>> kDropFields = {
    {"monster", &TDropRow::Monster}, {"questItem", &TDropRow::QuestItem}, {"dropRate", &TDropRow::DropRate}};
const std::initializer_list<std::pair<const char*, QString TRewardRow::*>> kRewardFields = {
    {"questItem", &TRewardRow::QuestItem},
    {"questItemCount", &TRewardRow::QuestItemCount},
    {"rewardItem", &TRewardRow::RewardItem},
    {"rewardItemCount", &TRewardRow::RewardItemCount}};
const std::initializer_list<std::pair<const char*, QString TExchangeRow::*>> kExchangeFields = {
    {"npc", &TExchangeRow::Npc},
    {"itemNeeded", &TExchangeRow::ItemNeeded},
    {"itemNeededCount", &TExchangeRow::ItemNeededCount},
    {"itemReward", &TExchangeRow::ItemReward},
    {"itemRewardCount", &TExchangeRow::ItemRewardCount}};

} // namespace

TQuestDefinition parseDraft(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DraftError(
            QStringLiteral("not valid JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    if (!document.isObject())
        throw DraftError(QStringLiteral("a draft must be one JSON object"));
    const QJsonObject object = document.object();

    TQuestDefinition quest;
    readText(object, "name", quest.Name);
    readText(object, "id", quest.Id);
    readText(object, "minLevel", quest.MinLevel);
    readText(object, "xp", quest.Xp);
    readText(object, "sp", quest.Sp);
    readFlag(object, "repeatable", quest.Repeatable);
    readFlag(object, "giveXp", quest.GiveXp);
    readRows(object, "drops", quest.Drops, kDropFields);
    readRows(object, "rewards", quest.Rewards, kRewardFields);
    readRows(object, "exchanges", quest.Exchanges, kExchangeFields);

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
    return quest;
}

QByteArray serializeDraft(const TQuestDefinition& quest)
{
    QJsonObject object;
    object.insert(QLatin1String("name"), quest.Name);
    object.insert(QLatin1String("id"), quest.Id);
    object.insert(QLatin1String("minLevel"), quest.MinLevel);
    object.insert(QLatin1String("repeatable"), quest.Repeatable);
    object.insert(QLatin1String("giveXp"), quest.GiveXp);
    object.insert(QLatin1String("xp"), quest.Xp);
    object.insert(QLatin1String("sp"), quest.Sp);
    object.insert(QLatin1String("drops"), writeRows(quest.Drops, kDropFields));
    object.insert(QLatin1String("rewards"), writeRows(quest.Rewards, kRewardFields));
    object.insert(QLatin1String("starterNpcs"), QJsonArray::fromStringList(quest.StarterNpcs));
    object.insert(QLatin1String("exchanges"), writeRows(quest.Exchanges, kExchangeFields));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

TQuestDefinition loadDraftFile(const QString& path)
{
    QByteArray content;
    try {
        content = readWholeFile(path);
        return parseDraft(content);
    } catch (const OrvaneError& e) {
        throw DraftError(path + QStringLiteral(": ") + e.text());
    }
}

void saveDraftFile(const QString& path, const TQuestDefinition& quest)
{
    // A failed save never costs the old draft; a new draft gets what the umask allows.
    writeFileAtomically(path, serializeDraft(quest), 0666);
}
