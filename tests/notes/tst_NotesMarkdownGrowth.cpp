#include "TestRegistry.h"

#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

// Resizes of paragraph views that keep their width and take height away.
class ResizeCount : public QObject {
public:
    int squeezed = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->inherits("tovan::NotesMarkdownTextView")) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->oldSize().width() == resize->size().width() && resize->size().height() < resize->oldSize().height())
                ++squeezed;
        }
        return false;
    }
};

// A text that grows at its end (a streamed answer) keeps the views of the blocks it already showed.
class NotesMarkdownGrowth : public QObject {
    Q_OBJECT

    static QList<tovan::NotesMarkdownTextView*> growthTexts(const QWidget& view)
    {
        return view.findChildren<tovan::NotesMarkdownTextView*>(Qt::FindDirectChildrenOnly);
    }

private slots:
    void cleanup() { tovan::TovanPalette::apply(tovan::ColorScheme::light); }

    void unchangedBlocksKeepTheirViews()
    {
        using namespace tovan;
        NotesMarkdownView view(QStringLiteral("First paragraph.\n\nSecond"), true, TovanFonts::font(15));
        const auto before = growthTexts(view);
        QCOMPARE(before.size(), 2);
        view.setMarkdown(QStringLiteral("First paragraph.\n\nSecond grows\n\nThird"));
        const auto after = growthTexts(view);
        QCOMPARE(after.size(), 3);
        QCOMPARE(after.at(0), before.at(0));
        QCOMPARE(after.at(1)->shownText(), QStringLiteral("Second grows"));
        QCOMPARE(after.at(2)->shownText(), QStringLiteral("Third"));
    }

    void shrinkingAndChangedBlocksAreRemade()
    {
        using namespace tovan;
        NotesMarkdownView view(QStringLiteral("One\n\nTwo\n\nThree"), true, TovanFonts::font(15));
        view.setMarkdown(QStringLiteral("One\n\n- Two"));
        const auto texts = view.findChildren<NotesMarkdownTextView*>();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0)->shownText(), QStringLiteral("One"));
        QVERIFY(view.findChild<QWidget*>(QStringLiteral("unorderedList")));
        view.setMarkdown(QString());
        QVERIFY(view.findChildren<NotesMarkdownTextView*>().isEmpty());
    }

    // A text streamed in pieces, each cut wherever it falls (inside a fence, a list, a table, a word,
    // a surrogate pair, a CR LF), is drawn as a view made with the text so far at once; a long text
    // goes into the column that makes only the blocks near the screen, and reads the same too.
    void aStreamedTextDrawsAsTheWholeText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("inColumn");
        const QString mixed = QString::fromUtf8(
            "Light of **shorter** wavelength scatters more.\r\n\r\n- one point\r\n- another with `code <b>`\r\n"
            "\r\n```cpp\r\nstd::vector<int> v;\r\n```\r\n| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n\r\n"
            "> a quote \xf0\x9f\x98\x80 with an emoji\r\n\r\n3. three\r\n4. four");
        QTest::newRow("short, pieces of 7") << mixed << 7 << false;
        QTest::newRow("short, pieces of 3") << mixed << 3 << false;
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += mixed + QStringLiteral(" %1\r\n\r\n").arg(i);
        QTest::newRow("long, pieces of 61") << longText << 61 << true;
    }
    void aStreamedTextDrawsAsTheWholeText()
    {
        using namespace tovan;
        QFETCH(QString, markdown);
        QFETCH(int, piece);
        QFETCH(bool, inColumn);
        const QFont font = TovanFonts::font(15);
        NotesMarkdownView streamed(QString(), true, font);
        const auto drawn = [](NotesMarkdownView& view) {
            // Views newly made take their style when first drawn, and may then ask for another height.
            view.resize(560, view.heightForWidth(560));
            view.grab(QRect(0, 0, 560, 900));
            view.resize(560, view.heightForWidth(560));
            return view.grab(QRect(0, 0, 560, 900)).toImage();
        };
        for (qsizetype end = piece; end < markdown.size() + piece; end += piece) {
            const QString text = markdown.left(end);
            streamed.setMarkdown(text);
            if (inColumn && end < markdown.size() && (end / piece) % 5)
                continue; // a long text is compared every fifth piece, and at its end
            NotesMarkdownView whole(text, true, font);
            QCOMPARE(streamed.plainText(), whole.plainText());
            QCOMPARE(bool(streamed.column()), bool(whole.column()));
            if (whole.column())
                QCOMPARE(streamed.column()->partCount(), whole.column()->partCount());
            QCOMPARE(drawn(streamed), drawn(whole));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(bool(streamed.column()), inColumn);
    }

    // A text growing in a scrolled column, as a streamed answer does, paragraph after paragraph, the
    // window taking each turn: Qt lays out a newly shown block's parents at their old heights before
    // the scroll area makes room, which squeezed every block, and each squeezed paragraph laid its
    // text out again. The blocks keep their heights; once settled each is as tall as its text.
    void aGrowingTextNeverSqueezesItsBlocks()
    {
        using namespace tovan;
        QWidget window;
        window.resize(600, 400);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(0, 0, 600, 400);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        auto* view = new NotesMarkdownView(QString(), true, TovanFonts::font(15), holder);
        column->addWidget(view);
        column->addStretch(1);
        scroll->setWidget(holder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ResizeCount resizes;
        qApp->installEventFilter(&resizes);
        QString text;
        for (int i = 0; i < 24; ++i) {
            text += QStringLiteral("Paragraph %1 of light scattered by the air, long enough to wrap over a few lines "
                                   "of the column at this width.\n\n").arg(i);
            view->setMarkdown(text);
            QCoreApplication::processEvents();
        }
        qApp->removeEventFilter(&resizes);
        QCOMPARE(resizes.squeezed, 0);
        const auto texts = view->findChildren<NotesMarkdownTextView*>();
        QCOMPARE(texts.size(), 24);
        for (NotesMarkdownTextView* t : texts)
            QCOMPARE(t->height(), t->heightForWidth(t->width()));
    }

    // A resize that keeps a paragraph's width keeps its lines: nothing is laid out again.
    void aResizeOfTheHeightAloneKeepsTheLines()
    {
        using namespace tovan;
        NotesMarkdownView view(QStringLiteral("A paragraph long enough to wrap over a few lines at this width, and more."), true,
                               TovanFonts::font(15));
        view.resize(300, view.heightForWidth(300));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* text = view.findChild<NotesMarkdownTextView*>();
        QVERIFY(text);
        QSignalSpy laidOut(text->document()->documentLayout(), &QAbstractTextDocumentLayout::update);
        text->resize(text->width(), text->height() + 40);
        text->resize(text->width(), text->height() - 60);
        QCOMPARE(laidOut.size(), 0);
        text->resize(text->width() - 50, text->height());
        QVERIFY(laidOut.size() > 0);
    }

    void anotherSchemeRemakesEveryBlock()
    {
        using namespace tovan;
        NotesMarkdownView view(QStringLiteral("One\n\nTwo"), true, TovanFonts::font(15));
        const auto before = growthTexts(view);
        const QColor lightText = before.at(0)->palette().color(QPalette::Text);
        view.setPalette(TovanPalette::palette(ColorScheme::dark));
        const auto after = growthTexts(view);
        QCOMPARE(after.size(), 2);
        QVERIFY(after.at(0)->palette().color(QPalette::Text) != lightText);
        QCOMPARE(after.at(0)->palette().color(QPalette::Text), TovanPalette::color(SemanticColor::label, ColorScheme::dark));
    }
};

TOVAN_TEST(NotesMarkdownGrowth)
#include "tst_NotesMarkdownGrowth.moc"
