/*
 * Carries a quest between a TQuestDefinition and the main window's widgets, in both directions,
 * and takes the focus to the place a check finding names. The plain fields are driven by the
 * kQuestFields table, the tables and the starter list go through their editors, and the texts
 * through controls.owner. Reading and showing must mirror each other field by field and column by
 * column, because the quest read back from the controls is what gets compared to tell whether it
 * was modified.
 */
#include "ui/questcontrols.h"

#include "quest/check/questcheck.h"
#include "quest/questfields.h"
#include "quest/questtexts.h"
#include "ui/grideditor.h"
#include "ui/spinedit.h"
#include "ui/stringgrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

QWidget* fieldControl(const QuestControls& controls, const QuestField& field)
{
    // Searched by object name through the window's whole widget tree; null when no child bears the
    // name, so field.control must match the name in the form.
    return controls.window->findChild<QWidget*>(QLatin1String(field.control));
}

QLineEdit* fieldEdit(const QuestControls& controls, const QuestField& field)
{
    QWidget* control = fieldControl(controls, field);
    // A spin edit is asked for its inner line edit; another control must itself be a line edit, or
    // the result is null.
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        return spin->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

QCheckBox* fieldBox(const QuestControls& controls, const QuestField& field)
{
    return qobject_cast<QCheckBox*>(fieldControl(controls, field));
}

TQuestDefinition readQuest(const QuestControls& controls)
{
    TQuestDefinition quest;
    for (const QuestField& field : kQuestFields) {
        // A null text pointer marks a flag field, so a table entry needs one of the two member
        // pointers and a control of the matching kind.
        if (field.text)
            quest.*field.text = fieldEdit(controls, field)->text();
        else
            quest.*field.flag = fieldBox(controls, field)->isChecked();
    }
    const GridEditor& drops = *controls.dropEditor;
    // Rows count from 1 and the last is included: a dataRowCount of 2 reads rows 1 and 2.
    for (int r = 1; r <= drops.dataRowCount(); ++r) {
        const QStringList c = drops.cells(r);
        // Filled by position, so the cell order must match the struct's members and the lists
        // built in showQuestRows.
        quest.Drops.append({c[0], c[1], c[2]});
    }
    const GridEditor& rewards = *controls.rewardEditor;
    for (int r = 1; r <= rewards.dataRowCount(); ++r) {
        const QStringList c = rewards.cells(r);
        quest.Rewards.append({c[0], c[1], c[2], c[3]});
    }
    quest.StarterNpcs = controls.starterEditor->entries();
    quest.Texts = controls.owner->questTexts();
    const GridEditor& exchanges = *controls.exchangeEditor;
    for (int r = 1; r <= exchanges.dataRowCount(); ++r) {
        const QStringList c = exchanges.cells(r);
        quest.Exchanges.append({c[0], c[1], c[2], c[3], c[4]});
    }
    return quest;
}

void showQuestFields(const QuestControls& controls, const TQuestDefinition& quest)
{
    for (const QuestField& field : kQuestFields) {
        QWidget* control = fieldControl(controls, field);
        if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
            spin->setText(quest.*field.text); // also forgets that it was typed into
        } else if (field.text) {
            fieldEdit(controls, field)->setText(quest.*field.text);
            // setText leaves the cursor at the end; back at 0, a long text shows its beginning.
            fieldEdit(controls, field)->setCursorPosition(0);
        } else {
            fieldBox(controls, field)->setChecked(quest.*field.flag);
        }
    }
    controls.owner->setQuestTexts(quest.Texts);
}

void showQuestRows(const QuestControls& controls, const TQuestDefinition& quest, QuestParts parts)
{
    if (parts.testFlag(QuestPart::Drops)) {
        QList<QStringList> drops;
        for (const TDropRow& d : quest.Drops)
            drops.append({d.Monster, d.QuestItem, d.DropRate});
        controls.dropEditor->setRows(drops);
    }
    if (parts.testFlag(QuestPart::Rewards)) {
        QList<QStringList> rewards;
        for (const TRewardRow& w : quest.Rewards)
            rewards.append({w.QuestItem, w.QuestItemCount, w.RewardItem, w.RewardItemCount});
        controls.rewardEditor->setRows(rewards);
    }
    if (parts.testFlag(QuestPart::Exchanges)) {
        QList<QStringList> exchanges;
        for (const TExchangeRow& e : quest.Exchanges)
            exchanges.append({e.Npc, e.ItemNeeded, e.ItemNeededCount, e.ItemReward, e.ItemRewardCount});
        controls.exchangeEditor->setRows(exchanges);
    }
    if (parts.testFlag(QuestPart::Starters))
        controls.starterEditor->setEntries(quest.StarterNpcs);
}

void showQuest(const QuestControls& controls, const TQuestDefinition& quest)
{
    showQuestFields(controls, quest);
    showQuestRows(controls, quest, QuestPart::Drops | QuestPart::Rewards | QuestPart::Exchanges | QuestPart::Starters);

    // The choices the "Add" buttons would have appended for this quest: drops, then exchanges.
    QuestItemChoices& choices = *controls.choices;
    // Drops naming A and B and an exchange giving C append A, B, C; rewards add nothing.
    choices.clear();
    for (const TDropRow& d : quest.Drops)
        choices.append(d.QuestItem);
    for (const TExchangeRow& e : quest.Exchanges)
        choices.append(e.ItemReward);
}

void showQuestFinding(const QuestControls& controls, const QuestFinding& finding)
{
    using Area = QuestFinding::Area;
    QWidget* field = nullptr;
    switch (finding.area) {
    case Area::Name:
    case Area::Id:
    case Area::MinLevel:
    case Area::Xp:
    case Area::Sp:
        field = fieldControl(controls, *questTextField(finding.area));
        break;
    case Area::Starters:
        // Finding rows count from 1, list rows from 0. A row out of range moves no selection, but
        // the list still gets the focus.
        if (finding.row >= 1 && finding.row <= controls.starters->count())
            controls.starters->setCurrentRow(finding.row - 1);
        field = controls.starters;
        break;
    case Area::Texts:
        // The texts window has the field; it is shown and takes the focus.
        controls.owner->showQuestText(
            finding.row >= 1 && finding.row <= int(std::size(kQuestTexts)) ? &kQuestTexts[finding.row - 1] : nullptr);
        // Returning here keeps the main window from being raised and taking the focus back from
        // the texts window.
        return;
    case Area::Drops:
    case Area::Rewards:
    case Area::Exchanges: {
        // rowCount includes the headings and the entry row, so a grid of 5 rows has data rows 1 to
        // 3; a column of -1 is clamped to 0.
        TStringGrid* grid = finding.area == Area::Drops     ? controls.drops
                            : finding.area == Area::Rewards ? controls.rewards
                                                            : controls.exchanges;
        // Data row r is grid row r: row 0 holds the headings.
        if (finding.row >= 1 && finding.row <= grid->rowCount() - 2)
            grid->setCurrentCell(finding.row, qBound(0, finding.column, grid->columnCount() - 1));
        field = grid;
        break;
    }
    }
    controls.window->raise();
    controls.window->activateWindow();
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}
