// Drafts on arbitrary bytes: a definition or a DraftError with a text, nothing else; the
// direct reader, where it takes a draft, gives exactly what the document path gives; a
// definition read from a draft survives writing it out and reading it back.

#include "draft.h"
#include "draftreader.h"
#include "fuzzcheck.h"

namespace {

// Every text of a definition in order, so two readings can be held against each other
// text by text, a null text apart from an empty one.
QStringList textsOf(const TQuestDefinition& quest)
{
    QStringList texts = {quest.Name, quest.Id, quest.MinLevel, quest.Xp, quest.Sp};
    for (const TDropRow& row : quest.Drops)
        texts << row.Monster << row.QuestItem << row.DropRate;
    for (const TRewardRow& row : quest.Rewards)
        texts << row.QuestItem << row.QuestItemCount << row.RewardItem << row.RewardItemCount;
    texts << quest.StarterNpcs;
    for (const TExchangeRow& row : quest.Exchanges)
        texts << row.Npc << row.ItemNeeded << row.ItemNeededCount << row.ItemReward << row.ItemRewardCount;
    return texts;
}

void checkDirectReader(const QByteArray& bytes)
{
    const std::optional<TQuestDefinition> direct = readDraftDirectly(bytes);
    if (!direct)
        return;
    TQuestDefinition document;
    try {
        document = parseDraftThroughDocument(bytes);
    } catch (const DraftError& e) {
        FUZZ_CHECK(false, "the direct reader takes a draft the document path refuses: %s", qPrintable(e.text()));
    }
    FUZZ_CHECK(*direct == document, "the direct reader reads otherwise:\n%s\nagainst\n%s",
               serializeDraft(*direct).constData(), serializeDraft(document).constData());
    const QStringList directTexts = textsOf(*direct), documentTexts = textsOf(document);
    for (qsizetype i = 0; i < directTexts.size(); ++i)
        FUZZ_CHECK(directTexts[i].isNull() == documentTexts[i].isNull(), "text %d is null in one reading only: %s",
                   int(i), shown(documentTexts[i]).constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkDirectReader(bytes);
    TQuestDefinition quest;
    try {
        quest = parseDraft(bytes);
    } catch (const DraftError& e) {
        FUZZ_CHECK(!e.text().isEmpty(), "a draft error without a text");
        return 0;
    }
    const QByteArray written = serializeDraft(quest);
    FUZZ_CHECK(serializeDraft(quest) == written, "writing the same draft twice differs");
    TQuestDefinition again;
    try {
        again = parseDraft(written);
    } catch (const DraftError& e) {
        FUZZ_CHECK(false, "a written draft does not read back: %s\n%s", qPrintable(e.text()), written.constData());
    }
    FUZZ_CHECK(again == quest, "a draft changed on its way out and back:\n%s\nread back as\n%s", written.constData(),
               serializeDraft(again).constData());
    return 0;
}
