#pragma once

#include "definition.h"

#include <QByteArray>
#include <optional>
#include <string_view>

// The two ways parseDraft reads a draft, declared apart so that tests can hold one against
// the other. Everything else calls parseDraft.

// A text field as a draft names it.
template <typename Row> struct DraftField {
    std::string_view name;
    QString Row::*member;
};

// The quest's own texts; its flags and tables are read one by one.
inline constexpr DraftField<TQuestDefinition> kQuestTextFields[] = {{"name", &TQuestDefinition::Name},
                                                                    {"id", &TQuestDefinition::Id},
                                                                    {"minLevel", &TQuestDefinition::MinLevel},
                                                                    {"xp", &TQuestDefinition::Xp},
                                                                    {"sp", &TQuestDefinition::Sp}};
inline constexpr DraftField<TDropRow> kDropFields[] = {
    {"monster", &TDropRow::Monster}, {"questItem", &TDropRow::QuestItem}, {"dropRate", &TDropRow::DropRate}};
inline constexpr DraftField<TRewardRow> kRewardFields[] = {{"questItem", &TRewardRow::QuestItem},
                                                           {"questItemCount", &TRewardRow::QuestItemCount},
                                                           {"rewardItem", &TRewardRow::RewardItem},
                                                           {"rewardItemCount", &TRewardRow::RewardItemCount}};
inline constexpr DraftField<TExchangeRow> kExchangeFields[] = {{"npc", &TExchangeRow::Npc},
                                                               {"itemNeeded", &TExchangeRow::ItemNeeded},
                                                               {"itemNeededCount", &TExchangeRow::ItemNeededCount},
                                                               {"itemReward", &TExchangeRow::ItemReward},
                                                               {"itemRewardCount", &TExchangeRow::ItemRewardCount}};

// Reads a draft as Orvane and operators write it (one object of the known keys, each once,
// with texts, true/false and lists of texts or of rows of texts) straight from the bytes.
// Gives nothing for anything else, and for whatever it cannot be sure to read exactly as
// parseDraftThroughDocument does: any error, an unknown or repeated key, a key written with
// an escape, a null, a number, an escape JSON does not define.
std::optional<TQuestDefinition> readDraftDirectly(const QByteArray& json);

// The general way, through QJsonDocument: decides each draft readDraftDirectly leaves, and
// throws the DraftError parseDraft throws.
TQuestDefinition parseDraftThroughDocument(const QByteArray& json);
