#pragma once

#include "quest/definition.h"
#include "quest/script/scriptnames.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What each variable holds once the script has loaded: of its assignments in file order, the
// last wins. Both the check of a plan and the reading of a script back go by this.
class LastAssignments {
public:
    // Records that the assignment numbered index binds name; the number of the assignment that
    // held it until then, or -1.
    int assign(const QString& name, int index)
    {
        const int before = of(name);
        m_last.insert(name, index);
        return before;
    }
    // The number of the assignment the name holds after loading, or -1 where it is bound nowhere.
    int of(const QString& name) const { return m_last.value(name, -1); }

private:
    QHash<QString, int> m_last;
};

// What the script of a quest says, decided once: the script writer renders it line by line,
// and the script check inspects it, so the check looks at exactly what the writer writes.
// Everything here follows from the quest alone; nothing is checked.
class ScriptPlan {
public:
    using Entry = QuestNames::Entry;
    using Role = QuestNames::Role;

    // One line of the variable part, in the order written.
    struct Binding {
        QString name;     // the variable it assigns
        int entry = -1;   // the entry (in names().entries()) whose id it assigns; -1 for a drop chance
        int dropRow = -1; // for a drop chance: the row whose rate it holds
    };

    // A drop rate as the script writes it: the chance in millionths, or why it is none.
    struct Rate {
        std::optional<int64_t> chance;
        QString error; // the conversion error's text
    };

    // Where an entry's variable and id stand in the script after the variable part.
    struct Uses {
        bool bound = false;            // its line of the variable part binds its id (the first entry of its id)
        bool moduleRef = false;        // its variable is used on a module-level line
        bool functionRef = false;      // its variable is used inside a handler
        bool idInFunctionName = false; // its id names a getCount_ function
    };

    // The quest and its texts must outlive the plan.
    ScriptPlan(const TQuestDefinition& quest, QChar decimalSeparator);
    ScriptPlan(const ScriptPlan&) = delete;
    ScriptPlan& operator=(const ScriptPlan&) = delete;

    const TQuestDefinition& quest() const { return m_quest; }
    // The one the drop rates are read with.
    QChar decimalSeparator() const { return m_decimalSeparator; }
    const QuestNames& names() const { return m_names; }
    const Entry& entry(int index) const { return m_names.entries()[index]; }

    // The variable part: each id bound once, to the variable of the first entry that carries it,
    // and each quest item's drop chance once, by the first drop row of the item whose name (letter
    // case aside) is not bound already.
    const QList<Binding>& bindings() const { return m_bindings; }
    // The index in bindings() of the line that binds an entry's id, or -1.
    int bindingOf(int entry) const { return m_bindingOf[entry]; }
    const Uses& uses(int entry) const { return m_uses[entry]; }

    // Each drop row's rate, converted.
    const Rate& rate(qsizetype dropRow) const { return m_rates[dropRow]; }
    // The first drop row of the row's quest item: only its rate can take effect.
    int rateRow(qsizetype dropRow) const { return m_rateRows[dropRow]; }
    // The drop row whose rate stops the writer: the first drop chance of the variable part that
    // does not convert; -1 when every one does.
    int stoppingRateRow() const { return m_stoppingRateRow; }
    // The drop chance variable the row's addQuestDrop line names.
    QString dropChanceName(qsizetype dropRow) const { return m_names.dropItem(dropRow).variable + DropSuffix; }

    // The entries whose id names a getCount_ function, in the order the functions are written:
    // every drop row's quest item, then each reward's quest item no drop row counts (once an id),
    // since the completion check calls its function.
    const QList<int>& countFunctions() const { return m_countFunctions; }
    // The entries whose id is registered to talk, in order: starters, then exchange NPCs, once an id.
    const QList<int>& talkIds() const { return m_talkIds; }

    static inline const QString DropSuffix = QStringLiteral("_DROP");

    // Whether the script binds a name at module level itself, after the variable part (or imports
    // it before), or Python knows it as a constant: a variable of that name ends up meaning the
    // script's object, not the id.
    static bool isScriptName(const QString& name);

private:
    void bindVariables(QChar decimalSeparator);
    void planFunctions();

    const TQuestDefinition& m_quest;
    QChar m_decimalSeparator;
    QuestNames m_names;
    QList<Binding> m_bindings;
    QList<int> m_bindingOf;
    QList<Uses> m_uses;
    QList<Rate> m_rates;
    QList<int> m_rateRows;
    int m_stoppingRateRow = -1;
    QList<int> m_countFunctions;
    QList<int> m_talkIds;
};
