#include "TestRegistry.h"

#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QTest>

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
