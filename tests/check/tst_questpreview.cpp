// The preview window: findings on top, the exact script below, following the quest as it is typed.
#include "quest/script/scriptwriter.h"
#include "ui/questpreview.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

TQuestDefinition quest(const QString& monster, const QString& rate)
{
    TQuestDefinition q;
    q.Name = "OrbHunt";
    q.Id = "700";
    q.Drops = {{monster, "Orb ( 8001 )", rate}};
    q.Rewards = {{"Orb ( 8001 )", "5", "Ring ( 8100 )", "1"}};
    return q;
}

QString shown(const QByteArray& script)
{
    return QString::fromUtf8(script).remove(QLatin1Char('\r'));
}

} // namespace

class TestQuestPreview : public QObject {
    Q_OBJECT

private slots:
    void followsTyping()
    {
        TPreviewForm form;
        form.setDecimalSeparator(QLatin1Char(','));
        form.show();
        auto* list = form.findChild<QListWidget*>("FindingsList");
        auto* script = form.findChild<QPlainTextEdit*>("ScriptText");
        QVERIFY(list && script && script->isReadOnly());
        QCOMPARE(form.objectName(), QStringLiteral("PreviewForm"));

        // Keystrokes in a row are shown once typing pauses, as the last of them left the quest.
        form.setQuest(quest("B ( 20001 )", "5"));
        const TQuestDefinition last = quest("Quest ( 20001 )", "50");
        form.setQuest(last);
        QCOMPARE(script->toPlainText(), QString());
        QTRY_COMPARE(script->toPlainText(), shown(questScriptText(last, QLatin1Char(','))));
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith("will not load: Drop row 1: variable name QUEST collides"));

        QSignalSpy clicked(&form, &TPreviewForm::findingActivated);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(clicked.size(), 1);
        const auto finding = clicked.at(0).at(0).value<QuestFinding>();
        QCOMPARE(finding.area, QuestFinding::Area::Drops);
        QCOMPARE(finding.row, 1);
        QCOMPARE(finding.column, 0);

        // Nothing to report is said so, and the line leads nowhere.
        form.setQuest(quest("Bat ( 20001 )", "50"));
        form.refreshNow();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("No problems found"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(clicked.size(), 1);
    }

    // A rate that does not convert: the script as far as the compile writes it, and the error on top.
    void rateThatDoesNotConvert()
    {
        TPreviewForm form;
        form.setDecimalSeparator(QLatin1Char(','));
        form.setQuest(quest("Bat ( 20001 )", "35.5"));
        form.refreshNow();
        const QString text = form.findChild<QPlainTextEdit*>("ScriptText")->toPlainText();
        QVERIFY2(text.endsWith("# variable definition part\nORB = 8001\nBAT = 20001\n"), qPrintable(text));
        auto* list = form.findChild<QListWidget*>("FindingsList");
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().contains("'35.5' is not a valid floating point value"));
    }
};

QTEST_MAIN(TestQuestPreview)
#include "tst_questpreview.moc"
