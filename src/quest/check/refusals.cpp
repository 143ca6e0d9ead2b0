/*
 * Turns a quest's typed values into findings that stop the compile, all formed by one helper so
 * that they carry the same severity and the refused mark. The name and the ID are judged on their
 * own. questRefusals then walks the number fields, the tables and the starter list, appending a
 * finding for a value that cannot stand as a whole number in the script. It reads lookup entries
 * through QuestNames, which must come from the same quest because both are indexed by the same
 * rows. compileRefusals joins the three results, and an empty list means nothing is refused.
 */
#include "quest/check/refusals.h"

#include "base/errors.h"
#include "quest/labels.h"
#include "quest/numbers.h"

namespace {

using Severity = QuestFinding::Severity;
using Area = QuestArea;
using Place = QuestPlace;

// The values fill QuestFinding by position, so reordering its fields changes what is set here. The
// last one sets refused, and otherQuest keeps its default of false.
QuestFinding refusal(const Place& place, const QString& why)
{
    return {Severity::WillNotLoad,
            place.area,
            place.row,
            place.column,
            placeLabel(place) + QStringLiteral(": ") + why,
            true};
}

} // namespace

std::optional<QuestFinding> questNameRefusal(const TQuestDefinition& q)
{
    const Place name{Area::Name, 0, -1};
    if (q.Name.isEmpty())
        return refusal(name, QStringLiteral("empty: the compile refuses it"));
    if (isRefusedQuestName(q.Name))
        return refusal(
            name, q.Name + QStringLiteral(" holds a character the compile refuses (\", \\, / or a control character)"));
    return std::nullopt;
}

// The empty text is tested first, so it gives false instead of reaching StrToInt. A readable 0 or
// -5 gives false too, while an unreadable text leaves as an exception that the caller must catch.
bool takesQuestId(const QString& id)
{
    return !id.isEmpty() && StrToInt(id) >= 1;
}

std::optional<QuestFinding> questIdRefusal(const TQuestDefinition& q)
{
    // Stays false when StrToInt throws, so an unreadable ID and a 0 end in the same finding and no
    // exception reaches the caller.
    bool taken = false;
    try {
        taken = takesQuestId(q.Id);
    } catch (const EConvertError&) {
    }
    if (taken)
        return std::nullopt;
    return refusal({Area::Id, 0, -1},
                   quotedValue(q.Id) + QStringLiteral(" is not a whole number of 1 or more: the compile refuses it"));
}

QList<QuestFinding> questRefusals(const TQuestDefinition& q, const QuestNames& names)
{
    QList<QuestFinding> found;
    // Findings are appended as the checks run, so the order of the checks below is the order of
    // the list. The compile shows only the first one and points at its place.
    const auto refuse = [&found](const Place& place, const QString& why) { found.append(refusal(place, why)); };
    // "what" leads the text, e.g. "reward quantity"; the quest's own fields need none.
    const auto notANumber = [&](const Place& place, const QString& what, QStringView text, EngineRange range) {
        refuse(place, (what.isEmpty() ? QString() : what + QLatin1Char(' ')) + QLatin1Char('\'') + text.toString() +
                          QStringLiteral("' is not a whole number (") + scriptNumberRule(range) + QLatin1Char(')'));
    };
    const auto number = [&](const Place& place, const QString& what, QStringView text, EngineRange range) {
        if (!isScriptNumber(text, range))
            notANumber(place, what, text, range);
    };
    // An entry typed without its id is told as that, not by what the cut of a missing id gives. Its
    // role's word leads the text; a starter's row says it already.
    const auto entry = [&](const QuestNames::Entry& e, const QString& pick) {
        const Place place = e.place();
        const QString what = e.role == QuestNames::Role::Starter ? QString() : QString::fromLatin1(roleWhat(e.role));
        // An entry counts as having an id only with "( " in its text and a cut id that is not
        // blank. "Orb ( 57 )" goes on to the number check with 57, while "Orb (57)" lacks the
        // blank and is told as having no id. The return keeps it to one finding per entry.
        if (QStringView(*e.text).contains(QLatin1String("( ")) && !e.id.trimmed().isEmpty()) {
            if (!isScriptNumber(e.id, EngineRange::Id))
                notANumber(place, what.isEmpty() ? what : what + QStringLiteral(" id"), e.id, EngineRange::Id);
            return;
        }
        refuse(place, (what.isEmpty() ? QString() : what + QLatin1Char(' ')) + QLatin1Char('\'') + *e.text +
                          QStringLiteral("' has no id: ") + pick + QStringLiteral(" or write it as 'Name ( id )'"));
    };
    const QString lookUp = QStringLiteral("pick it with \"L\"");
    number({Area::MinLevel, 0, -1}, QString(), q.MinLevel, EngineRange::Int);
    // XP and SP are judged only when the quest gives them, so a bad text left in either is not
    // reported while the flag is off.
    if (q.GiveXp) {
        number({Area::Xp, 0, -1}, QString(), q.Xp, EngineRange::Int);
        number({Area::Sp, 0, -1}, QString(), q.Sp, EngineRange::Int);
    }
    for (qsizetype r = 0; r < q.Drops.size(); ++r) {
        entry(names.dropMonster(r), lookUp);
        entry(names.dropItem(r), lookUp);
    }
    for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
        const TRewardRow& row = q.Rewards[r];
        // Places count rows from 1 while names and the lists count from 0, so both n and r are
        // needed. Columns 1 and 3 are the two quantities; the entries bring their own places.
        const int n = int(r) + 1;
        entry(names.rewardQuestItem(r), QStringLiteral("choose it in the list of quest items"));
        number({Area::Rewards, n, 1}, QStringLiteral("quest item quantity"), row.QuestItemCount, EngineRange::Int);
        entry(names.rewardItem(r), lookUp);
        number({Area::Rewards, n, 3}, QStringLiteral("reward quantity"), row.RewardItemCount, EngineRange::Int);
    }
    for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i)
        entry(names.starter(i), QStringLiteral("pick it with \"List\""));
    for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
        const TExchangeRow& row = q.Exchanges[r];
        const int n = int(r) + 1;
        entry(names.exchangeNpc(r), lookUp);
        // An empty needed item means the NPC asks for nothing, so a leftover quantity beside it is
        // not judged. The reward and its quantity are judged either way.
        if (!row.ItemNeeded.isEmpty()) {
            entry(names.exchangeNeeded(r), lookUp);
            number({Area::Exchanges, n, 2}, QStringLiteral("needed quantity"), row.ItemNeededCount, EngineRange::Int);
        }
        entry(names.exchangeReward(r), lookUp);
        number({Area::Exchanges, n, 4}, QStringLiteral("reward quantity"), row.ItemRewardCount, EngineRange::Int);
    }
    return found;
}

QList<QuestFinding> questRefusals(const TQuestDefinition& quest)
{
    // The temporary QuestNames lives until the call returns, and the findings hold texts of their
    // own.
    return questRefusals(quest, QuestNames(quest));
}

// Goes on after a refusal instead of stopping, so a quest with an empty name and a bad ID yields
// both findings, followed by those of its rows.
QList<QuestFinding> compileRefusals(const TQuestDefinition& quest, const QuestNames& names)
{
    QList<QuestFinding> found;
    if (const std::optional<QuestFinding> name = questNameRefusal(quest))
        found.append(*name);
    if (const std::optional<QuestFinding> id = questIdRefusal(quest))
        found.append(*id);
    found.append(questRefusals(quest, names));
    return found;
}
