// Drafts on arbitrary bytes: a definition or a DraftError with a text, nothing else; a
// definition read from a draft survives writing it out and reading it back.

#include "draft.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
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
