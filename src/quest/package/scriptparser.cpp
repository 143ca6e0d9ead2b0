/*
 * Reads a quest script top to bottom against the fixed line forms in ScriptLine and collects the
 * changing parts, with their line indexes, into a ParsedScript. The section readers share one
 * cursor, m_at, and each starts where the one before stopped, so parse() must call them in the
 * order of the script. They recognise a line by its opening text or as a whole, then consume it
 * with expect() or take(). The first line that does not fit ends the reading with a thrown
 * Mismatch holding its index.
 */
#include "quest/package/scriptparser.h"

#include "quest/package/questpackage.h"
#include "quest/questtexts.h"
#include "quest/script/scriptlines.h"
#include "quest/script/scriptwriter.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

// Takes 1 to 32 bytes of plain ASCII letters, digits, blanks and . - + ~ _, so "0.43 Beta" passes,
// while an empty text, a quote or any byte of a multi-byte UTF-8 character fails.
bool isVersionText(QByteArrayView text)
{
    constexpr qsizetype kLongest = 32;
    if (text.isEmpty() || text.size() > kLongest)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '-' || c == '+' || c == '~' || c == '_';
    });
}

namespace {

namespace L = ScriptLine;

// Good for one parse: the cursor is not set back afterwards. Holds the lines by reference, so they
// must live as long as the parser.
class ScriptParser {
public:
    explicit ScriptParser(const ScriptLines& lines) : m_lines(lines) {}

    ParsedScript parse()
    {
        ParsedScript p;
        // The coding line may be missing; the cursor then stays put and the frame is expected on
        // the same line.
        if (is(L::Coding))
            ++m_at;
        expect(L::Frame);
        p.version = takeVersion(L::Generated);
        expect(L::Frame);
        expect("");
        // Noted before take(), which moves the cursor on; the other readers save their line
        // numbers first for the same reason.
        p.nameLine = m_at;
        p.name = take(L::Printed)[0];
        expect(L::ImportSys);
        // The import lines carry the package root between their two fixed texts, so a script that
        // imports from another root stops at the first of them.
        const QByteArray root = QuestPackageRoot().toUtf8();
        for (const auto& form : {L::ImportState, L::ImportQuestState, L::ImportJQuest})
            expect(form[0] + root + form[1]);
        expect("");
        readBindings(p);
        readCountFunctions(p);
        readCompletion(p);
        readCompletionCheck(p);
        readStartCheck(p);
        readQuestClass(p);
        if (is(L::TalkFunction))
            readTalkHandler(p);
        readQuestObject(p);
        readRegistrations(p);
        expect(L::Frame);
        p.closingVersion = takeVersion(L::Closing);
        expect(L::Frame);
        // Lines left over after the closing frame do not fit either; the cursor stands on the
        // first of them.
        if (m_at != m_lines.lines.size())
            throw Mismatch{m_at};
        return p;
    }

private:
    // Throws where the cursor has no fitting line, while is() and startsWith() just answer false
    // there. A loop over a cut-off script therefore ends, and the next expect() or take() reports
    // the place.
    QByteArrayView line() const
    {
        if (!m_lines.fits(m_at))
            throw Mismatch{m_at};
        return m_lines.lines[m_at];
    }
    bool is(QByteArrayView fixed) const { return m_lines.fits(m_at) && m_lines.lines[m_at] == fixed; }
    bool startsWith(QByteArrayView prefix) const
    {
        return m_lines.fits(m_at) && m_lines.lines[m_at].startsWith(prefix);
    }
    // Moves on only after a match, so the Mismatch names the line that failed.
    void expect(QByteArrayView fixed)
    {
        if (line() != fixed)
            throw Mismatch{m_at};
        ++m_at;
    }
    // The text between a prefix and a suffix that the line begins and ends with.
    QByteArrayView take(QByteArrayView prefix, QByteArrayView suffix)
    {
        const QByteArrayView l = line();
        // The size test keeps prefix and suffix from sharing bytes: "abc" begins with "ab" and
        // ends with "bc", but the slot between would have length 3 - 2 - 2 = -1.
        if (l.size() < prefix.size() + suffix.size() || !l.startsWith(prefix) || !l.endsWith(suffix))
            throw Mismatch{m_at};
        ++m_at;
        return l.sliced(prefix.size(), l.size() - prefix.size() - suffix.size());
    }
    // The slots of a slotted line, each up to the first of the form's texts after it.
    template <std::size_t N> std::array<QByteArrayView, N - 1> take(const L::Form<N>& form)
    {
        // Kept because take() moves the cursor before the cuts below can fail.
        const int l = m_at;
        std::array<QByteArrayView, N - 1> values;
        QByteArrayView rest = take(form[0], form[N - 1]);
        // With the form "a(", ",", ",", ")" the line "a(1,2,3)" leaves "1,2,3"; two cuts give 1
        // and 2, and the rest, 3, is the last slot. A separator too many stays in that last slot.
        // A form of two texts has one slot and needs no cut.
        for (std::size_t i = 0; i + 2 < N; ++i)
            std::tie(values[i], rest) = cut(rest, form[i + 1], l);
        values[N - 2] = rest;
        return values;
    }
    // The version text of a generator line; any other text there does not fit.
    QByteArrayView takeVersion(const L::Form<2>& form)
    {
        const QByteArrayView version = take(form)[0];
        // take() has already gone past the line, hence the step back.
        if (!isVersionText(version))
            throw Mismatch{m_at - 1};
        return version;
    }
    // Two slots as a pair, for std::tie.
    static std::pair<QByteArrayView, QByteArrayView> tuple(const std::array<QByteArrayView, 2>& values)
    {
        return {values[0], values[1]};
    }
    // Cuts a text at the first separator; a line without one does not fit.
    static std::pair<QByteArrayView, QByteArrayView> cut(QByteArrayView text, QByteArrayView separator, int line)
    {
        const qsizetype at = text.indexOf(separator);
        if (at < 0)
            throw Mismatch{line};
        return {text.first(at), text.sliced(at + separator.size())};
    }

    void readBindings(ParsedScript& p)
    {
        expect(L::VariablePart);
        while (!is("")) {
            const int l = m_at;
            const auto [name, value] = take(L::Binding);
            p.bindings.append({name, value, l});
        }
        expect("");
    }

    void readCountFunctions(ParsedScript& p)
    {
        expect(L::CountPart);
        // Each function is three lines: its head with the id, the return with the variable, and a
        // blank. The line kept is that of the head.
        while (startsWith(L::CountFunction[0])) {
            const int l = m_at;
            const QByteArrayView id = take(L::CountFunction)[0];
            const QByteArrayView variable = take(L::CountReturn)[0];
            expect("");
            p.counts.append({id, variable, l});
        }
    }

    void readCompletion(ParsedScript& p)
    {
        expect(L::CompletePart);
        expect(L::CompletedFunction);
        expect(L::SetCompleted);
        expect(L::ClearDrops);
        while (startsWith(L::TakeQuestItem[0])) {
            ParsedScript::Reward r;
            r.questItem = take(L::TakeQuestItem)[0];
            // A reward is two lines, the quest item taken and the item given; the line kept is the
            // second.
            r.giveLine = m_at;
            std::tie(r.item, r.count) = tuple(take(L::GiveReward));
            p.rewards.append(r);
        }
        if (startsWith(L::GiveXp[0])) {
            p.giveXp = true;
            p.xpLine = m_at;
            std::tie(p.xp, p.sp) = tuple(take(L::GiveXp));
        }
        // A line that is neither exit form is compared with ExitOnce and fails there.
        p.repeatable = is(L::ExitRepeatable);
        expect(p.repeatable ? L::ExitRepeatable : L::ExitOnce);
        expect(L::CompletedReturn);
        expect("");
    }

    void readCompletionCheck(ParsedScript& p)
    {
        expect(L::CheckFunction);
        p.checkLine = m_at;
        // A check that never holds leaves the conditions empty.
        if (is(L::CheckNever)) {
            ++m_at;
        } else {
            // getCount_ID(st) >= COUNT, each with a blank after it, joined by "  and ".
            const QByteArrayView opening(L::CheckTerm[0]), relation(L::CheckTerm[1]), end(L::CheckTerm[2]);
            // The end of one term, the joint and the opening of the next are searched as one
            // piece, so a count is cut only where another term really follows.
            const QByteArray joint = QByteArray(L::CheckTerm[2]) + L::CheckJoint + L::CheckTerm[0];
            QByteArrayView rest = take(L::CheckCondition)[0];
            for (;;) {
                if (!rest.startsWith(opening))
                    throw Mismatch{p.checkLine};
                const auto [id, after] = cut(rest.sliced(opening.size()), relation, p.checkLine);
                const qsizetype at = after.indexOf(joint);
                if (at >= 0) {
                    p.conditions.append({id, after.first(at)});
                    // Steps back by the opening, so that the next round finds it at the front.
                    // With the piece found at 3, 16 bytes long and an opening of 9, the rest
                    // starts at 3 + 16 - 9 = 10.
                    rest = after.sliced(at + joint.size() - opening.size());
                    continue;
                }
                // The last term has no joint after it, so its own end must close the condition.
                if (!after.endsWith(end))
                    throw Mismatch{p.checkLine};
                p.conditions.append({id, after.chopped(end.size())});
                break;
            }
        }
        expect(L::CallCompleted);
        // The doubled apostrophes of earlier versions stand for the words every quest had then.
        if (is(L::GotAllDoubled)) {
            // No text is read in this case: the flag is set and texts.Reward is left as it was.
            // The line after it is tested on its own, and either one sets the flag.
            p.oldApostrophes = true;
            ++m_at;
        } else {
            p.texts.Reward = returnedPage("    ");
        }
        if (is(L::NotEnoughDoubled)) {
            p.oldApostrophes = true;
            ++m_at;
        } else {
            p.texts.NotEnough = returnedPage("  ");
        }
    }

    // A handler's return of one of the quest's texts as a page (see scriptTextLiteral).
    QString returnedPage(QByteArrayView indent)
    {
        // The indent is part of the prefix, so a page return at another depth does not fit.
        const QByteArray prefix = indent.toByteArray() + L::ReturnPage[0];
        const int at = m_at;
        const std::optional<QString> text = scriptTextFromLiteral(take(prefix, L::ReturnPage[1]));
        if (!text)
            throw Mismatch{at};
        return *text;
    }

    void readStartCheck(ParsedScript& p)
    {
        expect(L::ConditionPart);
        expect(L::StartCheckFunction);
        p.levelLine = m_at;
        // Kept as the bytes of the script; whether it is a number is not tested here, nor is it
        // for ids and counts.
        p.level = take(L::LevelCheck)[0];
        expect(L::ExitTooLow);
        p.texts.LevelTooLow = returnedPage("    ");
        expect(L::ReturnStartPage);
        expect("");
    }

    void readQuestClass(ParsedScript& p)
    {
        for (const char* fixed : L::QuestClassOpening)
            expect(fixed);
        p.texts.Initialized = returnedPage("        ");
        for (const char* fixed : L::QuestClassClosing)
            expect(fixed);
    }

    void readTalkHandler(ParsedScript& p)
    {
        // parse() has already matched the function's head, so it is passed over without another
        // test; call this only with the cursor on that line.
        ++m_at;
        while (!is(L::TalkReturn)) {
            ParsedScript::Exchange e;
            e.npcLine = m_at;
            // A line with neither opening falls to the first form, whose take() throws.
            e.npc = startsWith(L::TalkNextNpc[0]) ? take(L::TalkNextNpc)[0] : take(L::TalkFirstNpc)[0];
            // The needed item is optional, but its two lines come together: once the first is
            // there, the second must follow.
            if (startsWith(L::TalkNeeds[0])) {
                e.hasNeeded = true;
                e.neededLine = m_at;
                std::tie(e.needed, e.neededCount) = tuple(take(L::TalkNeeds));
                take(L::TalkTake); // the same variable again: the compare sees to it
            }
            e.rewardLine = m_at;
            std::tie(e.reward, e.rewardCount) = tuple(take(L::TalkGive));
            p.exchanges.append(e);
        }
        expect(L::TalkReturn);
        expect("");
    }

    void readQuestObject(ParsedScript& p)
    {
        expect(L::ObjectPart);
        p.questLine = m_at;
        // The name twice, alike: the compare sees that it is the printed one.
        const std::optional<QuestLineParts> quest = questLineParts(line());
        if (!quest)
            throw Mismatch{m_at};
        p.id = quest->id;
        // questLineParts() only looked at the line, so the cursor is moved by hand.
        ++m_at;
        for (const char* fixed : L::QuestStates)
            expect(fixed);
    }

    void readRegistrations(ParsedScript& p)
    {
        expect(L::StarterPart);
        while (startsWith(L::AddStartNpc[0])) {
            const int l = m_at;
            p.starters.append({take(L::AddStartNpc)[0], l});
        }
        expect("");
        expect(L::DropPart);
        while (startsWith(L::AddQuestDrop[0])) {
            const int l = m_at;
            const auto [monster, item, chance] = take(L::AddQuestDrop);
            p.drops.append({monster, item, l});
        }
        // What the rest registers follows from the rows: the compare sees to it.
        expect("");
        expect(L::MobPart);
        while (startsWith(L::AddKillId[0]))
            ++m_at;
        expect("");
        expect(L::TalkPart);
        // No blank is expected after these: the first other line ends the loop, and parse() wants
        // the closing frame there.
        while (startsWith(L::AddTalkId[0]))
            p.talks.append(take(L::AddTalkId)[0]);
    }

    const ScriptLines& m_lines;
    // Index, from 0, of the next line to read; it only goes forward.
    int m_at = 0;
};

} // namespace

ParsedScript parseScript(const ScriptLines& lines)
{
    return ScriptParser(lines).parse();
}
