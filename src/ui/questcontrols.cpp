#include "questcontrols.h"

#include "grideditor.h"
#include "questcheck.h"
#include "questfields.h"
#include "questgen.h"
#include "spinedit.h"

QWidget* fieldControl(const TForm1& form, const QuestField& field)
{
    return form.findChild<QWidget*>(QLatin1String(field.control));
}

QLineEdit* fieldEdit(const TForm1& form, const QuestField& field)
{
    QWidget* control = fieldControl(form, field);
    if (auto* spin = qobject_cast<TSpinEdit*>(control))
        return spin->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

QCheckBox* fieldBox(const TForm1& form, const QuestField& field)
{
    return qobject_cast<QCheckBox*>(fieldControl(form, field));
}

TQuestDefinition readQuest(const TForm1& form)
{
    TQuestDefinition quest;
    for (const QuestField& field : kQuestFields) {
        if (field.text)
            quest.*field.text = fieldEdit(form, field)->text();
        else
            quest.*field.flag = fieldBox(form, field)->isChecked();
    }
    const GridEditor& drops = *form.dropEditor();
    for (int r = 1; r <= drops.dataRowCount(); ++r) {
        const QStringList c = drops.cells(r);
        quest.Drops.append({c[0], c[1], c[2]});
    }
    const GridEditor& rewards = *form.rewardEditor();
    for (int r = 1; r <= rewards.dataRowCount(); ++r) {
        const QStringList c = rewards.cells(r);
        quest.Rewards.append({c[0], c[1], c[2], c[3]});
    }
    quest.StarterNpcs = form.starterEditor()->entries();
    const GridEditor& exchanges = *form.exchangeEditor();
    for (int r = 1; r <= exchanges.dataRowCount(); ++r) {
        const QStringList c = exchanges.cells(r);
        quest.Exchanges.append({c[0], c[1], c[2], c[3], c[4]});
    }
    return quest;
}

void showQuestFields(TForm1& form, const TQuestDefinition& quest)
{
    for (const QuestField& field : kQuestFields) {
        QWidget* control = fieldControl(form, field);
        if (auto* spin = qobject_cast<TSpinEdit*>(control)) {
            spin->setText(quest.*field.text); // also forgets that it was typed into
        } else if (field.text) {
            fieldEdit(form, field)->setText(quest.*field.text);
            fieldEdit(form, field)->setCursorPosition(0);
        } else {
            fieldBox(form, field)->setChecked(quest.*field.flag);
        }
    }
}

void showQuestRows(TForm1& form, const TQuestDefinition& quest, QuestParts parts)
{
    if (parts.testFlag(QuestPart::Drops)) {
        QList<QStringList> drops;
        for (const TDropRow& d : quest.Drops)
            drops.append({d.Monster, d.QuestItem, d.DropRate});
        form.dropEditor()->setRows(drops);
    }
    if (parts.testFlag(QuestPart::Rewards)) {
        QList<QStringList> rewards;
        for (const TRewardRow& w : quest.Rewards)
            rewards.append({w.QuestItem, w.QuestItemCount, w.RewardItem, w.RewardItemCount});
        form.rewardEditor()->setRows(rewards);
    }
    if (parts.testFlag(QuestPart::Exchanges)) {
        QList<QStringList> exchanges;
        for (const TExchangeRow& e : quest.Exchanges)
            exchanges.append({e.Npc, e.ItemNeeded, e.ItemNeededCount, e.ItemReward, e.ItemRewardCount});
        form.exchangeEditor()->setRows(exchanges);
    }
    if (parts.testFlag(QuestPart::Starters))
        form.starterEditor()->setEntries(quest.StarterNpcs);
}

void showQuest(TForm1& form, const TQuestDefinition& quest)
{
    showQuestFields(form, quest);
    showQuestRows(form, quest, QuestPart::Drops | QuestPart::Rewards | QuestPart::Exchanges | QuestPart::Starters);

    // The choices the "Add" buttons would have appended for this quest: drops, then exchanges.
    QuestItemChoices& choices = form.questItemChoices();
    choices.clear();
    for (const TDropRow& d : quest.Drops)
        choices.append(d.QuestItem);
    for (const TExchangeRow& e : quest.Exchanges)
        choices.append(e.ItemReward);
}

void showQuestFinding(TForm1& form, const QuestFinding& finding)
{
    using Area = QuestFinding::Area;
    QWidget* field = nullptr;
    switch (finding.area) {
    case Area::Name:
    case Area::Id:
    case Area::MinLevel:
    case Area::Xp:
    case Area::Sp:
        field = fieldControl(form, *questTextField(finding.area));
        break;
    case Area::Starters:
        if (finding.row >= 1 && finding.row <= form.ListBox1->count())
            form.ListBox1->setCurrentRow(finding.row - 1);
        field = form.ListBox1;
        break;
    case Area::Drops:
    case Area::Rewards:
    case Area::Exchanges: {
        TStringGrid* grid = finding.area == Area::Drops     ? form.StringGrid1
                            : finding.area == Area::Rewards ? form.StringGrid2
                                                            : form.StringGrid3;
        // Data row r is grid row r: row 0 holds the headings.
        if (finding.row >= 1 && finding.row <= grid->rowCount() - 2)
            grid->setCurrentCell(finding.row, qBound(0, finding.column, grid->columnCount() - 1));
        field = grid;
        break;
    }
    }
    form.raise();
    form.activateWindow();
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}
