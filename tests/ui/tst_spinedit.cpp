/*
 * Drives the spin edit through a table of cases, each giving a range, a starting text, one user
 * action and the text expected afterwards. A new window with the spin edit and a plain button is
 * built for each row, the button being there only to take the focus away. Rows that type or just
 * pass through end by moving the focus to it, since the range is applied to typed text on leaving;
 * arrow rows are compared straight after the step.
 */
#include "quest/numbers.h"
#include "ui/spinedit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// The spin edit against a real focus change, inside a shown and active window.
class TestSpinEdit : public QObject {
    Q_OBJECT

private:
    // Owns the other two widgets as their parent, so deleting it frees all three.
    QWidget* m_window = nullptr;
    TSpinEdit* m_spin = nullptr;
    QPushButton* m_other = nullptr;

    // Waits until the button really has the focus, so the spin edit has handled losing it before
    // the caller compares the text.
    void leave()
    {
        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
    }

private slots:
    void init()
    {
        m_window = new QWidget;
        m_spin = new TSpinEdit(m_window);
        m_other = new QPushButton(QStringLiteral("x"), m_window);
        auto* layout = new QVBoxLayout(m_window);
        layout->addWidget(m_spin);
        layout->addWidget(m_other);
        m_window->show();
        m_window->activateWindow();
        // Widgets get the keyboard focus only in an active window; without this wait the focus
        // checks in the rows could time out.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanup() { delete m_window; }

    void arrowsAndLeaving_data()
    {
        QTest::addColumn<int>("minValue");
        QTest::addColumn<int>("maxValue");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("action"); // up, down, key-up, type:<text>, focus
        QTest::addColumn<QString>("shown");

        QTest::newRow("up steps by one") << 1 << 75 << "12"
                                         << "up"
                                         << "13";
        QTest::newRow("down stops at the minimum") << 1 << 75 << "1"
                                                   << "down"
                                                   << "1";
        QTest::newRow("up stops at the maximum") << 1 << 75 << "75"
                                                 << "up"
                                                 << "75";
        // The step comes before the clamp: 200 - 1 = 199, which is cut to 75. Clamping first would
        // give 74.
        QTest::newRow("arrow on a value above the range") << 1 << 75 << "200"
                                                          << "down"
                                                          << "75";
        QTest::newRow("arrow on 0 below the range") << 1 << 1000000 << "0"
                                                    << "up"
                                                    << "1";
        // The text is not a whole number, so the step starts from the minimum: 1 + 1 = 2.
        QTest::newRow("arrow on a decimal counts as minimum") << 1 << 75 << "2<sep>5"
                                                              << "up"
                                                              << "2";
        QTest::newRow("arrow on an empty text counts as minimum") << 1 << 75 << ""
                                                                  << "down"
                                                                  << "1";
        QTest::newRow("keyboard arrow steps too") << 1 << 75 << "5"
                                                  << "key-up"
                                                  << "6";
        // A range of 0 to 0 means no limits, so 0 - 1 stays -1.
        QTest::newRow("unlimited goes below zero") << 0 << 0 << "0"
                                                   << "down"
                                                   << "-1";
        QTest::newRow("unlimited accepts large values") << 0 << 0 << ""
                                                        << "type:9999999"
                                                        << "9999999";
        QTest::newRow("typed 200 and left shows 75") << 1 << 75 << "1"
                                                     << "type:200"
                                                     << "75";
        QTest::newRow("typed 0 and left shows 1") << 1 << 75 << "1"
                                                  << "type:0"
                                                  << "1";
        // Only whole numbers are pulled into the range on leaving: 0.5 is below the minimum of 1
        // and still stays.
        QTest::newRow("typed decimal is left as typed") << 1 << 75 << "1"
                                                        << "type:0<sep>5"
                                                        << "0<sep>5";
        QTest::newRow("letters cannot be typed") << 1 << 75 << "1"
                                                 << "type:a7b"
                                                 << "7";
        // Unlike the typed 0 above, this one was set by code and not edited, so leaving does not
        // raise it to 1.
        QTest::newRow("a reset 0 survives passing focus") << 1 << 1000000 << "0"
                                                          << "focus"
                                                          << "0";
    }

    void arrowsAndLeaving()
    {
        QFETCH(int, minValue);
        QFETCH(int, maxValue);
        QFETCH(QString, start);
        QFETCH(QString, action);
        QFETCH(QString, shown);
        // The rows hold a placeholder because the separator depends on the locale: "2<sep>5"
        // becomes "2,5" where that is a comma.
        const QString separator(localeDecimalSeparator());
        start.replace(QLatin1String("<sep>"), separator);
        action.replace(QLatin1String("<sep>"), separator);
        shown.replace(QLatin1String("<sep>"), separator);

        m_spin->setRange(minValue, maxValue);
        // Text set from code must stay as given even outside the range, or the rows starting at
        // 200 and 0 would not test what they say.
        m_spin->setText(start);
        if (action == QLatin1String("up")) {
            QTest::mouseClick(m_spin->findChild<QToolButton*>(QStringLiteral("up")), Qt::LeftButton);
        } else if (action == QLatin1String("down")) {
            QTest::mouseClick(m_spin->findChild<QToolButton*>(QStringLiteral("down")), Qt::LeftButton);
        } else if (action == QLatin1String("key-up")) {
            QTest::keyClick(m_spin->lineEdit(), Qt::Key_Up);
        } else if (action.startsWith(QLatin1String("type:"))) {
            m_spin->setFocus();
            QTRY_VERIFY(m_spin->lineEdit()->hasFocus());
            // The typed keys replace the starting text instead of being added to it.
            m_spin->lineEdit()->selectAll();
            // Skips the five characters of "type:", so "type:200" types 200.
            QTest::keyClicks(m_spin->lineEdit(), action.mid(5));
            leave();
        } else if (action == QLatin1String("focus")) {
            m_spin->setFocus();
            QTRY_VERIFY(m_spin->lineEdit()->hasFocus());
            leave();
        }
        QCOMPARE(m_spin->text(), shown);
    }
};

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
