// Drafts on arbitrary bytes: a definition or a DraftError with a text, nothing else; a
// definition read from a draft survives writing it out and reading it back, also by way of a
// machine whose decimal separator is another.

#include "fuzzcheck.h"
#include "quest/draft.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QChar here(u','), elsewhere(u'.');
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TQuestDefinition quest;
    try {
        quest = parseDraft(bytes, here);
    } catch (const DraftError& e) {
        FUZZ_CHECK(!e.text().isEmpty(), "a draft error without a text");
        return 0;
    }
    const QByteArray written = serializeDraft(quest, here);
    FUZZ_CHECK(serializeDraft(quest, here) == written, "writing the same draft twice differs");
    TQuestDefinition again, back;
    QByteArray there;
    try {
        again = parseDraft(written, here);
        there = serializeDraft(parseDraft(written, elsewhere), elsewhere);
        back = parseDraft(there, here);
    } catch (const DraftError& e) {
        FUZZ_CHECK(false, "a written draft does not read back: %s\n%s", qPrintable(e.text()), written.constData());
    }
    FUZZ_CHECK(again == quest, "a draft changed on its way out and back:\n%s\nread back as\n%s", written.constData(),
               serializeDraft(again, here).constData());
    FUZZ_CHECK(back == quest, "a draft changed on its way to another separator and back:\n%s\nthere\n%s",
               written.constData(), there.constData());
    return 0;
}
