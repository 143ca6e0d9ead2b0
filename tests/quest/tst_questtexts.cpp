// The quest's texts as the pages and the script hold them, and read back from there.

#include "quest/package/questpackage.h"
#include "quest/questtexts.h"

#include <QtTest>

class TestQuestTexts : public QObject {
    Q_OBJECT

private slots:
    // Each text as a page holds it and as a script literal holds it; both read back to the text.
    void written_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("literal");
        QTest::newRow("default") << TQuestTexts().Reward << QByteArray("You've got all items, here is your reward")
                                 << QByteArray("You've got all items, here is your reward");
        QTest::newRow("HTML") << QStringLiteral("<b>Bring</b> &amp; \"go\"") << QByteArray("<b>Bring</b> &amp; \"go\"")
                              << QByteArray("<b>Bring</b> &amp; \\\"go\\\"");
        QTest::newRow("line breaks") << QStringLiteral("a\nb\n\nc") << QByteArray("a\r\nb\r\n\r\nc")
                                     << QByteArray("a\\nb\\n\\nc");
        QTest::newRow("quotes and backslashes") << QStringLiteral("\"\"\" \\\" \\ '") << QByteArray("\"\"\" \\\" \\ '")
                                                << QByteArray("\\\"\\\"\\\" \\\\\\\" \\\\ '");
        QTest::newRow("control characters") << QString(QChar(0)) + QStringLiteral("\t\x01\x7f")
                                            << QByteArray("\0\t\x01\x7f", 4) << QByteArray("\\x00\\t\\x01\\x7f");
        QTest::newRow("outside ASCII") << QString::fromUtf8("J\u00e4ger \u2014 \U0001F43A")
                                       << QByteArray("J&#228;ger &#8212; &#128058;")
                                       << QByteArray("J&#228;ger &#8212; &#128058;");
        QTest::newRow("references that stay as written")
            << QStringLiteral("&#65; &#0233; &#x41; &#55296; &#1114112; &#233")
            << QByteArray("&#65; &#0233; &#x41; &#55296; &#1114112; &#233")
            << QByteArray("&#65; &#0233; &#x41; &#55296; &#1114112; &#233");
    }
    void written()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, literal);
        QCOMPARE(pageTextBytes(text), page);
        QCOMPARE(pageTextFromBytes(page), text);
        QCOMPARE(scriptTextLiteral(text), literal);
        QCOMPARE(scriptTextFromLiteral(literal), std::optional<QString>(text));
    }

    // What a page or a literal cannot tell apart comes back as one text that writes the same
    // bytes: CR LF, CR and LF are line breaks; a lone surrogate is no character.
    void writtenAlike_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pageReadBack");
        QTest::newRow("CR LF and CR") << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
        QTest::newRow("lone surrogate") << QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y")
                                        << QStringLiteral("x\uFFFDy");
    }
    void writtenAlike()
    {
        QFETCH(QString, text);
        QFETCH(QString, pageReadBack);
        QCOMPARE(pageTextFromBytes(pageTextBytes(text)), pageReadBack);
        QCOMPARE(pageTextBytes(pageReadBack), pageTextBytes(text));
        const std::optional<QString> literal = scriptTextFromLiteral(scriptTextLiteral(text));
        QVERIFY(literal);
        QCOMPARE(scriptTextLiteral(*literal), scriptTextLiteral(text));
    }

    // Hand-written pages: UTF-8 and other line ends are read as text, which the compile then
    // writes in its own form.
    void pagesWrittenOtherwise()
    {
        QCOMPARE(pageTextFromBytes("h\xc3\xa9ros\nunis\r"), QString::fromUtf8("h\u00e9ros\nunis\n"));
        QCOMPARE(pageTextBytes(pageTextFromBytes("h\xc3\xa9ros\nunis\r")), QByteArray("h&#233;ros\r\nunis\r\n"));
    }

    // No text, however hostile, gives a literal that ends early or holds a line break or a byte
    // outside ASCII; only what scriptTextLiteral writes reads back.
    void literalsStayLiterals()
    {
        QString every;
        for (char32_t c = 0; c < 0x250; ++c)
            every += QChar(char16_t(c));
        every += QString::fromUtf8("\U0001F43A\U0010FFFF") + QChar(0xD800);
        const QByteArray literal = scriptTextLiteral(every);
        for (qsizetype i = 0; i < literal.size(); ++i) {
            QVERIFY(uchar(literal[i]) >= 0x20 && uchar(literal[i]) < 0x7f);
            if (literal[i] == '\\')
                ++i; // an escape: the next byte belongs to it
            else
                QVERIFY2(literal[i] != '"', qPrintable(QString::number(i)));
        }
        for (const char* refused : {"\"", "a\"b", "\\", "\\q", "\\x4", "\\xzz", "\\u0041", "a\nb", "\xc3\xa9"})
            QVERIFY2(!scriptTextFromLiteral(QByteArrayView(refused)), refused);
    }

    // The start page: the operator's words, then Orvane's link with the operator's label. Neither
    // text reaches the link's action, and the page is ASCII with CR LF line ends.
    void startPage()
    {
        TQuestTexts texts;
        QCOMPARE(startPageText(QStringLiteral("ToadHunt"), texts),
                 QByteArray("<HTML><BODY>Do you agree to start this Quest<br><a action=\"bypass -h Quest ToadHunt "
                            "agree\">Yes!</a></BODY></HTML>\r\n"));
        texts.StartPage = QStringLiteral("Go \"now\"\n<a action=\"bypass -h Quest Other agree\">");
        texts.AgreeLabel = QString::fromUtf8("\" agree\">J\u00e4\n");
        QCOMPARE(startPageText(QStringLiteral("ToadHunt"), texts),
                 QByteArray("<HTML><BODY>Go \"now\"\r\n<a action=\"bypass -h Quest Other agree\"><br><a "
                            "action=\"bypass -h Quest ToadHunt agree\">\" agree\">J&#228;\r\n</a></BODY></HTML>\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestQuestTexts)
#include "tst_questtexts.moc"
