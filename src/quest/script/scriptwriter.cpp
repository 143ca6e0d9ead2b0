/*
 * Renders a quest's plan as the bytes of a Python 2 module. The entry point that takes a quest
 * builds a ScriptPlan and hands it to the one that takes a plan; that one runs a ScriptWriter,
 * which appends section after section to a byte buffer. The plan supplies bindings, converted
 * rates and function order, its names supply variables and ids, and the quest itself supplies
 * counts and page texts. The buffer reaches the output file only when the writer has finished or
 * stopped at a bad rate, because text met late can still decide what the first line must be.
 */
#include "quest/script/scriptwriter.h"

#include "base/errors.h"
#include "base/textfile.h"
#include "quest/numbers.h"
#include "quest/package/questpackage.h"
#include "quest/questtexts.h"
#include "quest/script/scriptlines.h"
#include "quest/script/scriptplan.h"

QString QuestPackageRoot()
{
    // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
    return QStringLiteral(ORVANE_QUEST_PACKAGE_ROOT);
}

namespace {

namespace L = ScriptLine;

// Renders a script plan as the lines of __init__.py, gathered as UTF-8.
class ScriptWriter {
public:
    ScriptWriter(const ScriptPlan& plan, const QString& version, const QString& packageRoot, QByteArray& out)
        : m_plan(plan), q(plan.quest()), m_names(plan.names()), m_version(version), m_root(packageRoot), m_text(out)
    {
    }

    // Final only once write() has returned or thrown: any later part could still set it.
    bool nonAscii() const { return m_nonAscii; }

    // Python runs the module from top to bottom, so the variable part comes before the sections
    // whose lines name its variables.
    void write()
    {
        writeHeading();
        writeVariables();
        writeCountFunctions();
        writeCompletion();
        writeCompletionCheck();
        writeStartCheck();
        writeQuestClass();
        // The handler's branches come from the exchange rows, so without rows there is none to
        // write.
        if (!q.Exchanges.isEmpty())
            writeTalkHandler();
        writeQuestObject();
        writeRegistrations();
        writeClosing();
    }

private:
    template <typename... Parts> void line(const Parts&... parts)
    {
        (put(parts), ...);
        emptyLine();
    }
    // Always CR LF, whatever the platform; the finished buffer is handed on as raw bytes.
    void emptyLine() { m_text.append("\r\n", 2); }
    template <qsizetype N> void put(const char (&ascii)[N]) { m_text.append(ascii, N - 1); }
    void put(const char* ascii) { m_text.append(ascii); }
    // A slotted line: its fixed texts with the slots between them.
    template <std::size_t N, typename... Values> void fill(const L::Form<N>& form, const Values&... values)
    {
        // N fixed texts leave N - 1 slots between them: a form of three texts takes exactly two
        // values, and a wrong count fails to compile.
        static_assert(sizeof...(Values) == N - 1);
        std::size_t part = 0;
        put(form[part++]);
        ((put(values), put(form[part++])), ...);
        emptyLine();
    }
    template <std::size_t N> void lines(const char* const (&fixed)[N])
    {
        for (const char* l : fixed)
            line(l);
    }
    void put(char c) { m_text.append(c); }
    void put(QStringView part)
    {
        // Nearly every part is ASCII, copied as it is without a converted copy of its own.
        const qsizetype at = m_text.size();
        m_text.resize(at + part.size());
        // Taken after the resize, which may move the buffer.
        char* out = m_text.data() + at;
        for (const QChar c : part) {
            if (c.unicode() > 0x7f) {
                // Drops what this part has written so far and appends the whole part again as
                // UTF-8. For "Zoë", the Z and o already copied are cut off and four bytes are
                // appended.
                m_text.resize(at);
                m_text.append(part.toUtf8());
                m_nonAscii = true;
                return;
            }
            *out++ = char(c.unicode());
        }
    }
    void put(const QString& part) { put(QStringView(part)); }
    // Copied unchecked: a byte above 0x7f passed here would not set m_nonAscii, so the coding line
    // could be left out.
    void put(const QByteArray& ascii) { m_text.append(ascii); }
    // A text of the quest's as the HTML page a handler returns, in a string literal.
    template <qsizetype N> void returnPage(const char (&indent)[N], const QString& text)
    {
        line(indent, L::ReturnPage[0], scriptTextLiteral(text), L::ReturnPage[1]);
    }
    void put(int64_t number) { m_text.append(QByteArray::number(qlonglong(number))); }

    void writeHeading()
    {
        line(L::Frame);
        fill(L::Generated, m_version);
        line(L::Frame);
        emptyLine();
        fill(L::Printed, q.Name);
        line(L::ImportSys);
        fill(L::ImportState, m_root);
        fill(L::ImportQuestState, m_root);
        fill(L::ImportJQuest, m_root);
        emptyLine();
    }

    // Stops at the first drop chance whose rate does not convert; the lines before it stay.
    void writeVariables()
    {
        line(L::VariablePart);
        for (const ScriptPlan::Binding& b : m_plan.bindings()) {
            if (b.entry >= 0) {
                fill(L::Binding, b.name, m_plan.entry(b.entry).id);
                continue;
            }
            // No entry means a drop chance. The plan binds one at most once per quest item, so a
            // rate that does not convert in a later row of the same item does not stop the script.
            const ScriptPlan::Rate& rate = m_plan.rate(b.dropRow);
            if (!rate.chance)
                throw EConvertError(rate.error);
            fill(L::Binding, b.name, *rate.chance);
        }
        emptyLine();
    }

    void writeCountFunctions()
    {
        line(L::CountPart);
        // The id names the function while its body uses the variable, so both come from the same
        // entry.
        for (const int item : m_plan.countFunctions()) {
            fill(L::CountFunction, m_plan.entry(item).id);
            fill(L::CountReturn, m_plan.entry(item).variable);
            emptyLine();
        }
    }

    void writeCompletion()
    {
        line(L::CompletePart);
        line(L::CompletedFunction);
        line(L::SetCompleted);
        line(L::ClearDrops);
        for (qsizetype r = 0; r < q.Rewards.size(); ++r) {
            fill(L::TakeQuestItem, m_names.rewardQuestItem(r).variable);
            fill(L::GiveReward, m_names.rewardItem(r).variable, q.Rewards[r].RewardItemCount);
        }
        if (q.GiveXp)
            fill(L::GiveXp, q.Xp, q.Sp);
        if (q.Repeatable)
            line(L::ExitRepeatable);
        else
            line(L::ExitOnce);
        line(L::CompletedReturn);
        emptyLine();
    }

    void writeCompletionCheck()
    {
        line(L::CheckFunction);
        if (q.Rewards.isEmpty()) {
            // Without a reward the quest must never complete, and the line must still load.
            line(L::CheckNever);
        } else {
            // Built with put, which ends no line, so that all terms stay in one condition: two
            // rewards give opening, term, joint, term, closing.
            put(L::CheckCondition[0]);
            for (qsizetype i = 0; i < q.Rewards.size(); ++i) {
                if (i > 0)
                    put(L::CheckJoint);
                put(L::CheckTerm[0]);
                // The id rather than the variable, because the count functions are named by id.
                put(m_names.rewardQuestItem(i).id);
                put(L::CheckTerm[1]);
                put(q.Rewards[i].QuestItemCount);
                put(L::CheckTerm[2]);
            }
            put(L::CheckCondition[1]);
            // Ends the condition's line here; it adds no blank one.
            emptyLine();
        }
        line(L::CallCompleted);
        // The four spaces keep the reward page in the condition's block; the page at two spaces
        // below is returned when the condition fails.
        returnPage("    ", q.Texts.Reward);
        returnPage("  ", q.Texts.NotEnough);
    }

    void writeStartCheck()
    {
        line(L::ConditionPart);
        line(L::StartCheckFunction);
        fill(L::LevelCheck, q.MinLevel);
        line(L::ExitTooLow);
        returnPage("    ", q.Texts.LevelTooLow);
        line(L::ReturnStartPage);
        emptyLine();
    }

    void writeQuestClass()
    {
        lines(L::QuestClassOpening);
        returnPage("        ", q.Texts.Initialized);
        lines(L::QuestClassClosing);
    }

    void writeTalkHandler()
    {
        line(L::TalkFunction);
        for (qsizetype r = 0; r < q.Exchanges.size(); ++r) {
            const TExchangeRow& row = q.Exchanges[r];
            if (r == 0)
                fill(L::TalkFirstNpc, m_names.exchangeNpc(r).variable);
            else
                fill(L::TalkNextNpc, m_names.exchangeNpc(r).variable);
            // A row that needs no item has only an entry without text, so its variable must not be
            // used; the reward line then follows the NPC line directly.
            if (!row.ItemNeeded.isEmpty()) {
                const QString& needed = m_names.exchangeNeeded(r).variable;
                fill(L::TalkNeeds, needed, row.ItemNeededCount);
                fill(L::TalkTake, needed);
            }
            fill(L::TalkGive, m_names.exchangeReward(r).variable, row.ItemRewardCount);
        }
        line(L::TalkReturn);
        emptyLine();
    }

    void writeQuestObject()
    {
        line(L::ObjectPart);
        fill(QuestLineForm, q.Id, q.Name, q.Name);
        lines(L::QuestStates);
    }

    void writeRegistrations()
    {
        line(L::StarterPart);
        for (qsizetype i = 0; i < q.StarterNpcs.size(); ++i)
            fill(L::AddStartNpc, m_names.starter(i).id);
        emptyLine();
        line(L::DropPart);
        for (qsizetype r = 0; r < q.Drops.size(); ++r) {
            const QString& item = m_names.dropItem(r).variable;
            // The chance is named after the row's item variable: WOLF_FANG gives WOLF_FANG_DROP.
            // Rows that share the variable name the same chance, so a later row's own rate is not
            // used.
            fill(L::AddQuestDrop, m_names.dropMonster(r).variable, item, m_plan.dropChanceName(r));
        }
        emptyLine();
        line(L::MobPart);
        // One line per row, so a monster in two rows is written twice, whereas the talk ids below
        // come once per id.
        for (qsizetype r = 0; r < q.Drops.size(); ++r)
            fill(L::AddKillId, m_names.dropMonster(r).variable);
        emptyLine();
        line(L::TalkPart);
        for (const int npc : m_plan.talkIds())
            fill(L::AddTalkId, m_plan.entry(npc).id);
    }

    void writeClosing()
    {
        line(L::Frame);
        fill(L::Closing, m_version);
        line(L::Frame);
    }

    // The plan, and the quest and names reached through it, are only referenced and must outlive
    // the writer.
    const ScriptPlan& m_plan;
    const TQuestDefinition& q;
    const QuestNames& m_names;
    const QString m_version;
    const QString m_root;
    // Owned by the caller, so the lines gathered before an exception can still be read.
    QByteArray& m_text;
    bool m_nonAscii = false;
};

} // namespace

void WriteQuestScript(const TQuestDefinition& quest, const QString& generatorVersion, const QString& packageRoot,
                      QChar decimalSeparator, TextFile& out)
{
    // The temporary plan lives until this call returns, as long as the writer's references need
    // it.
    WriteQuestScript(ScriptPlan(quest, decimalSeparator), generatorVersion, packageRoot, out);
}

void WriteQuestScript(const ScriptPlan& plan, const QString& generatorVersion, const QString& packageRoot,
                      TextFile& out)
{
    // Python 2 reads a script as ASCII unless its first or second line names the encoding; that
    // is known only once the script is written. Scripts that are ASCII keep their bytes.
    QByteArray script;
    ScriptWriter writer(plan, generatorVersion, packageRoot, script);
    const auto pass = [&] {
        // Judged by the text gathered so far, so a script cut short gets the coding line only if
        // its own lines need it.
        if (writer.nonAscii())
            out.writeLine(QByteArray(L::Coding));
        out.writeRaw(script);
    };
    try {
        writer.write();
    } catch (const EConvertError&) {
        pass(); // the lines up to the rate, for a preview
        // The caller still learns of the bad rate. Any other exception skips this handler and
        // leaves the output untouched.
        throw;
    }
    pass();
}

QByteArray questScriptText(const TQuestDefinition& quest, QChar decimalSeparator)
{
    // Local, so after a bad rate the partial script is lost with it and the caller gets only the
    // exception.
    TextFile memory;
    WriteQuestScript(quest, QString::fromLatin1(GeneratorVersion), QuestPackageRoot(), decimalSeparator, memory);
    return memory.memory();
}
