#include "TestRegistry.h"

#include "foundation/NotesMarkdownBlock.h"
#include "notes/view/NotesDocumentView.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

// A Markdown text too long for the screen shows its first part, says what was cut, and stays whole
// where it is kept.
namespace tovan::notesmarkdowncuts_test {

using Block = NotesMarkdownBlock;
using Item = NotesMarkdownShownItem;
using Items = QList<NotesMarkdownShownItem>;

QString n(qsizetype value) { return QLocale().toString(qlonglong(value)); }

QString describe(const Items& items)
{
    QStringList out;
    for (const Item& item : items) {
        if (!item.block) {
            out << QStringLiteral("notice \"%1\"").arg(item.notice);
            continue;
        }
        const Block& block = *item.block;
        if (block.items.isEmpty()) {
            out << QStringLiteral("%1 of %2 ending \"%3\"").arg(toString(block.kind), n(block.text.size()), block.text.right(3));
        } else {
            qsizetype longest = 0;
            for (const QString& text : block.items)
                longest = std::max(longest, text.size());
            out << QStringLiteral("%1 of %2 items, the longest %3, the last \"%4\"")
                       .arg(toString(block.kind), n(block.items.size()), n(longest), block.items.last().right(3));
        }
    }
    return out.join(QStringLiteral("; "));
}

QString paragraphNotice(qsizetype shown, qsizetype length, const QString& whose = QStringLiteral("paragraph’s"))
{
    return QStringLiteral("Cut for the screen: the first %1 of the %2 %3 characters are shown.").arg(n(shown), whose, n(length));
}

QString repeated(const QString& piece, qsizetype count) { return piece.repeated(count); }

NotesMarkdownView* markdownViewIn(const QWidget& parent)
{
    const auto views = parent.findChildren<NotesMarkdownView*>();
    return views.isEmpty() ? nullptr : views.first();
}

QStringList notices(const QWidget& view)
{
    QStringList out;
    for (const QLabel* label : view.findChildren<QLabel*>(QStringLiteral("markdownCutNotice")))
        out << label->text();
    return out;
}

} // namespace tovan::notesmarkdowncuts_test

class NotesMarkdownCuts : public QObject {
    Q_OBJECT

private slots:
    // Counts in the notices are written with the locale's group separators.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void shownItems_data()
    {
        using namespace tovan::notesmarkdowncuts_test;
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");

        QTest::newRow("short text, whole") << QStringLiteral("one *two*\n\n- a\n- b")
                                           << QStringLiteral("paragraph of 9 ending \"wo*\"; unordered of 2 items, the longest 1, the last \"b\"");
        // "light bends " is 12 units: the last blank at or before unit 2,000 is unit 1,997.
        QTest::newRow("a long paragraph, cut after a word")
            << repeated(QStringLiteral("light bends "), 1000)
            << QStringLiteral("paragraph of 1,998 ending \"ht…\"; notice \"%1\"").arg(paragraphNotice(1997, 11999));
        QTest::newRow("a paragraph without a blank, cut at the limit")
            << QString(5000, QLatin1Char('x'))
            << QStringLiteral("paragraph of 2,001 ending \"xx…\"; notice \"%1\"").arg(paragraphNotice(2000, 5000));
        QTest::newRow("never half a surrogate pair")
            << QString(1999, QLatin1Char('x')) + QStringLiteral("😀😀")
            << QStringLiteral("paragraph of 2,000 ending \"xx…\"; notice \"%1\"").arg(paragraphNotice(1999, 2003));
        QTest::newRow("50,000 nested quote markers") << repeated(QStringLiteral("> "), 50000) + QStringLiteral("deep")
                                                     << QStringLiteral("blockquote of 2,000 ending \" >…\"; notice \"%1\"")
                                                            .arg(paragraphNotice(1999, 100002, QStringLiteral("quote’s")));
        QTest::newRow("a long code block") << QStringLiteral("```\n") + repeated(QStringLiteral("int x = 1;\n"), 500) + QStringLiteral("```")
                                           << QStringLiteral("code of 1,999 ending \" =…\"; notice \"%1\"")
                                                  .arg(paragraphNotice(1998, 5499, QStringLiteral("code’s")));
        QString items;
        for (int i = 0; i < 10000; ++i)
            items += QStringLiteral("- item %1\n").arg(i);
        QTest::newRow("10,000 items") << items
                                      << QStringLiteral("unordered of 50 items, the longest 7, the last \" 49\"; notice "
                                                        "\"Cut for the screen: the first 50 of 10,000 items are shown.\"");
        QString levels;
        for (int i = 0; i < 3000; ++i)
            levels += QString(2 * i, QLatin1Char(' ')) + QStringLiteral("1. level %1\n").arg(i);
        QTest::newRow("3,000 nested levels stay one flat list")
            << levels
            << QStringLiteral("ordered of 50 items, the longest 8, the last \" 49\"; notice "
                              "\"Cut for the screen: the first 50 of 3,000 items are shown.\"");
        QTest::newRow("a long item") << QStringLiteral("- short\n- ") + QString(5000, QLatin1Char('y'))
                                     << QStringLiteral("unordered of 2 items, the longest 2,001, the last \"yy…\"; notice "
                                                       "\"Cut for the screen: a long item shows its first 2,000 characters.\"");
        // 13 paragraphs of 1,500 fill 19,500 of the 20,000; the 14th shows its first 500 and the
        // last six (9,000 units) are left out.
        QStringList paragraphs;
        for (int i = 0; i < 20; ++i)
            paragraphs << QString(1500, QChar(u'a' + i));
        QString expected;
        for (int i = 0; i < 13; ++i)
            expected += QStringLiteral("paragraph of 1,500 ending \"%1\"; ").arg(QString(3, QChar(u'a' + i)));
        expected += QStringLiteral("paragraph of 501 ending \"nn…\"; notice \"%1\"; ").arg(paragraphNotice(500, 1500));
        expected += QStringLiteral("notice \"Cut for the screen: the rest of the text, 9,000 more characters, is not shown.\"");
        // The first 50 of 10,000 one-word paragraphs; the other 9,950 (19,900 units) are left out.
        QStringList words;
        QString wordsShown;
        for (int i = 0; i < 10000; ++i) {
            words << QStringLiteral("w%1").arg(i % 10);
            if (i < 50)
                wordsShown += QStringLiteral("paragraph of 2 ending \"w%1\"; ").arg(i % 10);
        }
        QTest::newRow("10,000 short paragraphs")
            << words.join(QStringLiteral("\n\n"))
            << wordsShown + QStringLiteral("notice \"Cut for the screen: the rest of the text, 19,900 more characters, is not shown.\"");
        QTest::newRow("more blocks than the screen takes") << paragraphs.join(QStringLiteral("\n\n")) << expected;
    }
    void shownItems()
    {
        using namespace tovan::notesmarkdowncuts_test;
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(describe(tovan::notesMarkdown::shownItems(tovan::notesMarkdown::parseBlocks(markdown))), expected);
    }

    // The view draws the first part and the notice under it; its text stays whole.
    void aLongAnswerShowsItsFirstPart()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdowncuts_test;
        const QString markdown = QStringLiteral("Before.\n\n") + repeated(QStringLiteral("**light** bends "), 60000);
        NotesMarkdownView view(markdown, true, TovanFonts::font(TextStyle::body));
        const auto texts = view.findChildren<NotesMarkdownTextView*>();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0)->shownText(), QStringLiteral("Before."));
        QVERIFY(texts.at(1)->shownText().startsWith(QStringLiteral("light bends light bends")));
        QVERIFY(texts.at(1)->shownText().size() < notesMarkdown::shownTextLength);
        QCOMPARE(notices(view), QStringList{paragraphNotice(1999, 959999)});
        QCOMPARE(view.markdown(), markdown);
    }

    // A note's body in the document: its first items, the notice, and the whole body in the record.
    void aLongNoteBodyKeepsItsRecordWhole()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdowncuts_test;
        QString body;
        for (int i = 0; i < 10000; ++i)
            body += QStringLiteral("- item %1\n").arg(i);
        WorkspaceLearningRecord record;
        record.canvasID = QUuid::createUuid();
        NoteBlock block;
        block.id = QUuid::createUuid();
        block.canvasID = record.canvasID;
        block.kind = NoteBlockKind::section;
        block.title = QStringLiteral("A long list");
        block.bodyMarkdown = body;
        record.blocks.append(block);
        NotesDocumentView document({record}, std::nullopt, [](const QUuid&) { return true; }, {}, {});
        NotesMarkdownView* view = markdownViewIn(document);
        QVERIFY(view);
        QCOMPARE(view->findChildren<NotesMarkdownTextView*>().size(), notesMarkdown::shownItemCount);
        QCOMPARE(notices(*view), QStringList{QStringLiteral("Cut for the screen: the first 50 of 10,000 items are shown.")});
        QCOMPARE(view->markdown(), body);
    }
};

TOVAN_TEST(NotesMarkdownCuts)
#include "tst_NotesMarkdownCuts.moc"
