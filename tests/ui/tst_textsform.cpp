// The "Quest texts" window: one field per text of the quest in the main window, pages with a
// live preview, every edit a step of the quest's undo history, kept in drafts and recovery.

#include "guihelpers.h"
#include "mainwindowtest.h"
#include "quest/check/questcheck.h"
#include "quest/draft.h"
#include "settings/settings.h"
#include "testfiles.h"
#include "ui/questcontrols.h"
#include "ui/questgen.h"
#include "ui/questpreview.h"
#include "ui/questtextsform.h"
#include "ui/questundo.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

QString fieldText(const QWidget* field)
{
    if (const auto* page = qobject_cast<const QPlainTextEdit*>(field))
        return page->toPlainText();
    return qobject_cast<const QLineEdit*>(field)->text();
}

// Types into a field as a user would: focus, select all, then the keys.
void typeInto(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        type(line, text);
        return;
    }
    auto* page = qobject_cast<QPlainTextEdit*>(field);
    page->setFocus();
    page->selectAll();
    QTest::keyClicks(page, text);
}

const QuestText* questText(const char* key)
{
    for (const QuestText& text : kQuestTexts) {
        if (qstrcmp(text.key, key) == 0)
            return &text;
    }
    return nullptr;
}

} // namespace

class TestTextsForm : public QObject, protected MainWindowTest {
    Q_OBJECT

private:
    TTextsForm& openTexts(TForm1& f)
    {
        action(f, "questTextsAction")->trigger();
        // Raised and activated as it opens; offscreen, it may take a second request.
        if (!QTest::qWaitFor([&f] {
                f.textsForm()->activateWindow();
                return QApplication::activeWindow() == f.textsForm();
            }))
            qWarning("the texts window did not become active");
        return *f.textsForm();
    }

private slots:
    void init() { QVERIFY(openSandbox()); }

    void cleanup() { closeSandbox(); }

    // A window of its own beside the main window, which keeps its size and controls; each field
    // shows its text's default, each page its preview.
    void opensWithTheDefaults()
    {
        TForm1& f = showWindows();
        const QSize size = f.size();
        const int controls = f.findChildren<QWidget*>().size();
        TTextsForm& t = openTexts(f);
        QVERIFY(t.isVisible());
        QVERIFY(t.isWindow());
        QCOMPARE(t.windowModality(), Qt::NonModal);
        QCOMPARE(t.windowTitle(), QStringLiteral("Quest texts"));
        QCOMPARE(f.size(), size);
        QCOMPARE(f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).contains(&t), true);
        QCOMPARE(f.findChildren<QWidget*>().size() - t.findChildren<QWidget*>().size() - 1, controls);
        const TQuestTexts defaults;
        for (const QuestText& text : kQuestTexts) {
            QWidget* field = t.findChild<QWidget*>(QLatin1String(text.control));
            QVERIFY2(field, text.control);
            QCOMPARE(fieldText(field), defaults.*text.text);
            QCOMPARE(qobject_cast<QPlainTextEdit*>(field) != nullptr, text.page);
            QCOMPARE(t.preview(text) != nullptr, text.page);
        }
        QCOMPARE(t.preview(*questText("startPage"))->toPlainText().simplified(),
                 QStringLiteral("Do you agree to start this Quest Yes!"));
        // The same window again, not a second one; the View menu has it too, and Escape closes it.
        action(f, "questTextsAction")->trigger();
        QCOMPARE(f.textsForm(), &t);
        QVERIFY(f.menuBar()
                    ->findChild<QMenu*>(QStringLiteral("viewMenu"))
                    ->actions()
                    .contains(action(f, "questTextsAction")));
        QTest::keyClick(&t, Qt::Key_Escape);
        QVERIFY(!t.isVisible());
    }

    // Typing reaches the quest at once, and the page's preview; leaving the field makes the
    // typing one step, which undo and redo take back and forth in field and quest alike.
    void typingIsOneStep_data()
    {
        QTest::addColumn<QString>("key");
        for (const QuestText& text : kQuestTexts)
            QTest::newRow(text.key) << QString::fromLatin1(text.key);
    }
    void typingIsOneStep()
    {
        QFETCH(QString, key);
        const QuestText& text = *questText(qPrintable(key));
        TForm1& f = showWindows();
        TTextsForm& t = openTexts(f);
        QWidget* field = t.field(text);
        const QString typed = QStringLiteral("Brann: \"Six\" <b>pelts</b> &amp; more");
        typeInto(field, typed);
        QCOMPARE(f.questDefinition().Texts.*text.text, typed);
        if (text.page)
            QVERIFY2(t.preview(text)->toPlainText().contains(QStringLiteral("Brann: \"Six\" pelts & more")),
                     qPrintable(t.preview(text)->toPlainText()));
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo"));
        // The field is left: the user goes back to the main window.
        f.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &f);
        QCOMPARE(action(f, "undoAction")->text(), QStringLiteral("Undo Edit ") + QLatin1String(text.label));

        action(f, "undoAction")->trigger();
        QCOMPARE(f.questDefinition(), TQuestDefinition());
        QCOMPARE(fieldText(field), TQuestTexts().*text.text);
        action(f, "redoAction")->trigger();
        QCOMPARE(f.questDefinition().Texts.*text.text, typed);
        QCOMPARE(fieldText(field), typed);
    }

    // In the texts window the undo key undoes the field's own typing first, then the quest's steps.
    void undoKeyInTheTextsWindow()
    {
        TForm1& f = showWindows();
        type(f.LabeledEdit1, QStringLiteral("WolfPelts"));
        f.Button3->setFocus();
        TTextsForm& t = openTexts(f);
        auto* label = qobject_cast<QLineEdit*>(t.field(*questText("agreeLabel")));
        type(label, QStringLiteral("Gladly"));
        QTest::keySequence(label, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(label->text(), QStringLiteral("Yes!")); // the field's own undo
        QCOMPARE(f.questTexts(), TQuestTexts());
        QTest::keySequence(label, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(f.questDefinition().Name, QString()); // the quest's step
        // The preview follows the name the link names.
        QVERIFY(!t.preview(*questText("startPage"))->toHtml().contains(QLatin1String("WolfPelts")));
    }

    // The script preview follows the texts as they are typed, escaped as the compile writes them.
    void previewFollowsTheTexts()
    {
        TForm1& f = showWindows();
        action(f, "previewAction")->trigger();
        auto* script = f.previewForm()->findChild<QPlainTextEdit*>(QStringLiteral("ScriptText"));
        TTextsForm& t = openTexts(f);
        typeInto(t.field(*questText("reward")), QStringLiteral("Take \"it\""));
        QTRY_VERIFY(
            script->toPlainText().contains(QStringLiteral("    return \"<HTML><BODY>Take \\\"it\\\"</BODY></HTML>\"")));
    }

    // A text from a draft shows as it is, and typing elsewhere in its field keeps it: a no-break
    // space stays one, line breaks stay line breaks.
    void fieldsKeepWhatTheyShow()
    {
        TForm1& f = showWindows();
        TTextsForm& t = openTexts(f);
        TQuestTexts texts;
        texts.StartedPage = QString::fromUtf8("East\u00a0of\nthe mill");
        f.setQuestTexts(texts);
        auto* page = qobject_cast<QPlainTextEdit*>(t.field(*questText("startedPage")));
        page->setFocus();
        page->moveCursor(QTextCursor::End);
        QTest::keyClicks(page, QStringLiteral("!"));
        QCOMPARE(f.questTexts().StartedPage, QString::fromUtf8("East\u00a0of\nthe mill!"));
    }

    // A finding about a text takes the user to its field in the texts window.
    void findingTakesYouToTheText()
    {
        TForm1& f = showWindows();
        type(f.LabeledEdit1, QStringLiteral("OrbHunt"));
        TQuestTexts texts;
        texts.AgreeLabel = QStringLiteral("<a action=\"bypass -h Quest OrbHunt agree\">again</a>");
        f.setQuestTexts(texts);
        const QList<QuestFinding> findings = questCheck(f.questDefinition(), f.decimalSeparator());
        QCOMPARE(findings.last().area, QuestArea::Texts); // told last, after the main window's
        showQuestFinding(f.questControls(), findings.last());
        QVERIFY(f.textsForm() && f.textsForm()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), f.textsForm()->field(*questText("agreeLabel")));
    }

    // Drafts keep the texts, and a draft without them opens with the defaults, as a step that
    // undo takes back; the recovery draft keeps them as they are typed.
    void draftsAndRecoveryKeepTheTexts()
    {
        TForm1& f = showWindows();
        f.setStateFolder(m_sandbox->filePath(QStringLiteral("state/orvane")));
        TTextsForm& t = openTexts(f);
        typeInto(t.field(*questText("startedPage")), QStringLiteral("East of the mill"));
        QTRY_VERIFY(
            readFile(m_sandbox->filePath(QStringLiteral("state/orvane/recovery.json"))).contains("East of the mill"));

        const QString path = m_sandbox->filePath(QStringLiteral("wolves.json"));
        QVERIFY(f.saveDraft(path));
        QCOMPARE(loadDraftFile(path, f.decimalSeparator()).Texts.StartedPage, QStringLiteral("East of the mill"));
        QVERIFY(f.loadDraft(QStringLiteral(ORVANE_FIXTURES "/toadhunt/draft.json")));
        QCOMPARE(f.questTexts(), TQuestTexts());
        QCOMPARE(fieldText(t.field(*questText("startedPage"))), TQuestTexts().StartedPage);
        f.undoHistory().undo();
        QCOMPARE(fieldText(t.field(*questText("startedPage"))), QStringLiteral("East of the mill"));
        QVERIFY(f.loadDraft(path));
        QCOMPARE(f.questTexts().StartedPage, QStringLiteral("East of the mill"));
    }
};

QTEST_MAIN(TestTextsForm)
#include "tst_textsform.moc"
