#include "TestRegistry.h"

#include "ui-kit/NotesMarkdownLazyColumn.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

// A long text in the Markdown view shows whole: blocks are made as they come near the screen, their
// heights are corrected without moving what is on the screen, and every block can be reached,
// selected and copied.
namespace tovan::notesmarkdownnearscreen_test {

// Paragraphs of one to six lines, so the heights guessed from their lengths are seldom right, with
// a list and a code block now and then.
QString longAnswer(int blocks)
{
    QStringList parts;
    for (int i = 0; i < blocks; ++i) {
        if (i % 10 == 4)
            parts << QStringLiteral("- first point of %1\n- second point of %1, **strong**").arg(i);
        else if (i % 10 == 8)
            parts << QStringLiteral("```\nint block%1 = %1;\nreturn block%1;\n```").arg(i);
        else
            parts << QStringLiteral("Paragraph %1: ").arg(i) + QStringLiteral("light bends *in* glass ").repeated(1 + (i * 7) % 23);
    }
    return parts.join(QStringLiteral("\n\n"));
}

struct Shown {
    QScrollArea area;
    NotesMarkdownView* view;

    explicit Shown(const QString& markdown, QSize size = {600, 400})
        : view(new NotesMarkdownView(markdown, true, TovanFonts::font(TextStyle::body)))
    {
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidgetResizable(true);
        // As the answer of a flash card stands: a short text keeps its own height.
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        column->addStretch(1);
        area.setWidget(holder);
        area.resize(size);
        area.show();
        // The window's first focus would fall on the first block's text, which then stays made.
        area.setFocus();
        settle();
    }
    NotesMarkdownLazyColumn* column() const { return view->column(); }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    // Turns the loop until the column has made what it makes ahead and the layouts took its height.
    void settle()
    {
        for (int turn = 0; turn < 200; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // The part at the top of the screen and where it stands on it.
    qsizetype topPart() const { return column()->partAt(column()->mapFrom(area.viewport(), QPoint(0, 0)).y()); }
    int onScreen(qsizetype part) const
    {
        return column()->mapTo(area.viewport(), column()->partRect(part).topLeft()).y();
    }
};

NotesMarkdownTextView* textOf(QWidget* view)
{
    if (auto* text = qobject_cast<NotesMarkdownTextView*>(view))
        return text;
    return view ? view->findChild<NotesMarkdownTextView*>() : nullptr;
}

} // namespace tovan::notesmarkdownnearscreen_test

class NotesMarkdownNearScreen : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { tovan::TovanPalette::apply(tovan::ColorScheme::light); }

    void aShortTextMakesEveryBlockAtOnce()
    {
        using namespace tovan;
        NotesMarkdownView view(QStringLiteral("One\n\n- two\n- three\n\n> four"), true, TovanFonts::font(TextStyle::body));
        QVERIFY(!view.column());
        QCOMPARE(view.findChildren<NotesMarkdownTextView*>().size(), 4);
        QCOMPARE(view.plainText(), QStringLiteral("One\n\n• two\n• three\n\nfour"));
    }

    // The column draws a long text's first screen pixel for pixel as the stack draws a short text
    // that starts the same way: blocks, lists, quotes and code stand where they always stood.
    void aLongTextLooksLikeAShortOne_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark, after light") << true;
    }
    void aLongTextLooksLikeAShortOne()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownnearscreen_test;
        QFETCH(bool, dark);
        QStringList blocks{QStringLiteral("A first paragraph with *emphasis*, **strong** text and `code`."),
                           QStringLiteral("- one item\n- a second item that is long enough to wrap onto another line at this width, "
                                          "which it does\n- three"),
                           QStringLiteral("> a quote\n> of two lines"),
                           QStringLiteral("```\nint x = 1;\nreturn x;\n```"),
                           QStringLiteral("3. numbered\n4. list"),
                           QStringLiteral("A [link](https://example.org) and the end of the first screen.")};
        const QString start = blocks.join(QStringLiteral("\n\n"));
        QStringList rest;
        for (int i = 0; i < 60; ++i)
            rest << QStringLiteral("Paragraph %1 below the screen.").arg(i);
        Shown shortOne(start, {420, 900});
        Shown longOne(start + QStringLiteral("\n\n") + rest.join(QStringLiteral("\n\n")), {420, 900});
        QVERIFY(!shortOne.column());
        QVERIFY(longOne.column());
        if (dark) {
            for (Shown* shown : {&shortOne, &longOne}) {
                shown->area.setPalette(TovanPalette::palette(ColorScheme::dark));
                shown->settle();
            }
            QCOMPARE(textOf(longOne.column()->partView(0))->palette().color(QPalette::Text),
                     TovanPalette::color(SemanticColor::label, ColorScheme::dark));
        }
        QCOMPARE(longOne.view->width(), shortOne.view->width());
        const int height = shortOne.view->height();
        QVERIFY(height > 200);
        QVERIFY(height < 900);
        const QImage expected = shortOne.view->grab(QRect(0, 0, shortOne.view->width(), height)).toImage();
        const QImage actual = longOne.view->grab(QRect(0, 0, longOne.view->width(), height)).toImage();
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    void blocksAreMadeAsTheyComeNearTheScreen()
    {
        using namespace tovan::notesmarkdownnearscreen_test;
        Shown shown(longAnswer(2000));
        auto* column = shown.column();
        QVERIFY(column);
        QVERIFY(column->partCount() > 2000);
        QVERIFY(column->partView(0));
        QVERIFY(!column->partView(column->partCount() - 1));
        const qsizetype madeAtFirst = column->madeCount();
        QVERIFY2(madeAtFirst < 200, qPrintable(QString::number(madeAtFirst)));

        // A jump to the middle makes what is on the screen before it is painted.
        shown.bar()->setValue(shown.bar()->maximum() / 2);
        const qsizetype middle = shown.topPart();
        QVERIFY(middle > 100);
        QVERIFY(column->partView(middle));
        QVERIFY(column->partView(middle)->isVisible());
        shown.settle();

        // The end is reached, however wrong the guesses above it were.
        for (int step = 0; step < 20 && shown.bar()->value() < shown.bar()->maximum(); ++step) {
            shown.bar()->setValue(shown.bar()->maximum());
            shown.settle();
        }
        QCOMPARE(shown.bar()->value(), shown.bar()->maximum());
        const qsizetype last = column->partCount() - 1;
        QWidget* lastView = column->partView(last);
        QVERIFY(lastView);
        QVERIFY(textOf(lastView)->shownText().startsWith(QStringLiteral("Paragraph 1999: light bends")));
        QVERIFY(shown.onScreen(last) + column->partRect(last).height() <= shown.area.viewport()->height());
        // Views far above were let go again.
        QVERIFY(!column->partView(0));
        QVERIFY2(column->madeCount() < 300, qPrintable(QString::number(column->madeCount())));
    }

    // As heights guessed above the screen are measured, the scroll follows them: the part at the top
    // of the screen stays where it is, also when the width changes.
    void correctedHeightsLeaveTheScreenStill_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::newRow("made above the screen") << false;
        QTest::newRow("another width") << true;
    }
    void correctedHeightsLeaveTheScreenStill()
    {
        using namespace tovan::notesmarkdownnearscreen_test;
        QFETCH(bool, resize);
        Shown shown(longAnswer(2000));
        shown.bar()->setValue(shown.bar()->maximum() / 2);
        // What the jump made at once, before anything above it is measured.
        const qsizetype top = shown.topPart();
        const int where = shown.onScreen(top);
        const int inColumn = shown.column()->partRect(top).y();
        QWidget* view = shown.column()->partView(top);
        QVERIFY(view);
        if (resize)
            shown.area.resize(520, 400);
        shown.settle();
        QCOMPARE(shown.topPart(), top);
        QCOMPARE(shown.column()->partView(top), view);
        // The text above did change height, and the scroll took it in.
        QVERIFY(shown.column()->partRect(top).y() != inColumn);
        QCOMPARE(shown.onScreen(top), where);
    }

    void theWholeTextCanBeSelectedAndCopied()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownnearscreen_test;
        const QString markdown = longAnswer(2000);
        Shown shown(markdown);
        auto* column = shown.column();
        // What a screen reader or a copy of the whole takes holds every block.
        const QString whole = shown.view->plainText();
        QVERIFY(whole.startsWith(QStringLiteral("Paragraph 0: light bends in glass")));
        QVERIFY(whole.contains(QStringLiteral("• second point of 1994, strong")));
        QVERIFY(whole.contains(QStringLiteral("int block1998 = 1998;\nreturn block1998;")));
        QVERIFY(whole.endsWith(QStringLiteral("Paragraph 1999: ") + QStringLiteral("light bends in glass ").repeated(1 + (1999 * 7) % 23).trimmed()));

        // A selection keeps its view while the screen is elsewhere.
        NotesMarkdownTextView* first = textOf(column->partView(0));
        first->selectAll();
        for (int step = 0; step < 20 && shown.bar()->value() < shown.bar()->maximum(); ++step) {
            shown.bar()->setValue(shown.bar()->maximum());
            shown.settle();
        }
        QCOMPARE(textOf(column->partView(0)), first);
        QVERIFY(first->textCursor().hasSelection());

        // The last block is there to select and copy.
        NotesMarkdownTextView* last = textOf(column->partView(column->partCount() - 1));
        QVERIFY(last);
        last->selectAll();
        last->copy();
        QCOMPARE(QApplication::clipboard()->text(), whole.section(QStringLiteral("\n\n"), -1));
        QCOMPARE(shown.view->markdown(), markdown);
    }

    // A screen reader reads every block, made or not, and brings any place of it onto the screen.
    void aScreenReaderReadsTheWholeText()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownnearscreen_test;
        Shown shown(longAnswer(2000));
        auto* column = shown.column();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(column);
        QVERIFY(face);
        QAccessibleTextInterface* text = face->textInterface();
        QVERIFY(text);
        const QString whole = shown.view->plainText();
        QCOMPARE(text->characterCount(), int(whole.size()));
        QCOMPARE(text->text(0, text->characterCount()), whole);
        QCOMPARE(face->text(QAccessible::Value), whole);
        const QString last = whole.section(QStringLiteral("\n\n"), -1);
        QVERIFY(!column->partView(column->partCount() - 1));
        text->scrollToSubstring(int(whole.size() - last.size()), int(whole.size()));
        shown.settle();
        QWidget* lastView = column->partView(column->partCount() - 1);
        QVERIFY(lastView);
        QCOMPARE(textOf(lastView)->shownText(), last);
        const int top = shown.onScreen(column->partCount() - 1);
        QVERIFY2(top >= 0 && top < shown.area.viewport()->height(), qPrintable(QString::number(top)));
    }

    // Views made above the screen after those below it still come before them for Tab.
    void tabKeepsTheOrderOfTheText()
    {
        using namespace tovan;
        using namespace tovan::notesmarkdownnearscreen_test;
        Shown shown(longAnswer(2000));
        auto* column = shown.column();
        shown.bar()->setValue(shown.bar()->maximum() / 2);
        shown.settle();
        const qsizetype top = shown.topPart();
        shown.bar()->setValue(shown.bar()->value() - 3 * shown.area.viewport()->height());
        shown.settle();
        QVERIFY(column->partView(top - 1));
        QList<qsizetype> order;
        QHash<QWidget*, qsizetype> partOf;
        for (qsizetype i = 0; i < column->partCount(); ++i) {
            if (NotesMarkdownTextView* text = textOf(column->partView(i)))
                partOf.insert(text, i);
        }
        QVERIFY(partOf.size() > 10);
        QWidget* widget = &shown.area;
        for (int step = 0; step < 10000; ++step) {
            widget = widget->nextInFocusChain();
            if (widget == &shown.area)
                break;
            if (partOf.contains(widget))
                order << partOf.value(widget);
        }
        QCOMPARE(order.size(), partOf.size());
        QVERIFY2(std::is_sorted(order.cbegin(), order.cend()), qPrintable([&] { QStringList l; for (auto o : order) l << QString::number(o); return l.join(QLatin1Char(' ')); }()));
    }

    // A streamed answer that grows past the short bounds, and on at its end, keeps what it made.
    void aGrowingLongAnswerKeepsItsViews()
    {
        using namespace tovan::notesmarkdownnearscreen_test;
        const QString markdown = longAnswer(300);
        Shown shown(markdown);
        QWidget* first = shown.column()->partView(0);
        QVERIFY(first);
        const qsizetype parts = shown.column()->partCount();
        shown.view->setMarkdown(markdown + QStringLiteral("\n\nOne more paragraph."));
        shown.settle();
        QCOMPARE(shown.column()->partView(0), first);
        QCOMPARE(shown.column()->partCount(), parts + 1);
        QVERIFY(shown.view->plainText().endsWith(QStringLiteral("One more paragraph.")));
    }
};

TOVAN_TEST(NotesMarkdownNearScreen)
#include "tst_NotesMarkdownNearScreen.moc"
