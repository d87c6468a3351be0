/*
 * Tests the small widgets that question views share: answer tabs, source card, suggestion list,
 * gap tag and re-answer button. Each test builds its widget directly, drives it with clicks, hover
 * calls or events, and reads the result back through accessors such as fillOpacity or shownText,
 * without comparing pixels. The tabs tests go through commonViewsTabs, whose two callbacks write
 * to a TabsRecord, so both the lenses and the order of the calls can be checked.
 */
#include "TestRegistry.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionGapContextTag.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "canvas/view/question/QuestionSourceContextCard.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "ui-kit/TovanPalette.h"

#include <QAccessible>
#include <QTest>

using tovan::QuestionAnswerLens;

// Data columns are stored as meta-type values, so the optional limit used by suggestionLimit_data
// is declared as one.
Q_DECLARE_METATYPE(std::optional<int>)

class QuestionCommonViewsTest : public QObject {
    Q_OBJECT

    struct TabsRecord {
        QList<QuestionAnswerLens> bound;
        QList<QuestionAnswerLens> selected;
        // The two lists above cannot show which callback came first; this one mixes both kinds of
        // call in the order they arrive.
        QStringList order;
    };

    // The caller owns the returned tabs. Both callbacks write to record by reference, so record
    // must be declared before the tabs and outlive them.
    static tovan::QuestionAnswerTabs* commonViewsTabs(TabsRecord& record, qsizetype count = 0, double scale = 1,
                                                       std::optional<double> inset = std::nullopt,
                                                       double horizontalPadding = 30)
    {
        return new tovan::QuestionAnswerTabs(
            QuestionAnswerLens::answer,
            [&record](QuestionAnswerLens lens) {
                record.bound << lens;
                record.order << QStringLiteral("bind");
            },
            count, scale, horizontalPadding, 46, inset,
            [&record](QuestionAnswerLens lens) {
                record.selected << lens;
                record.order << QStringLiteral("select");
            },
            Qt::darkYellow);
    }

private slots:
    // QTest calls a slot of this name after each test function and data row, so a colour scheme
    // left behind by one test does not reach the next.
    void cleanup() { tovan::TovanPalette::apply(tovan::ColorScheme::light); }

    void tabsCountWord_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero shows none") << 0 << "";
        QTest::newRow("one") << 1 << "1 citation";
        QTest::newRow("two") << 2 << "2 citations";
    }

    void tabsCountWord()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        TabsRecord record;
        std::unique_ptr<tovan::QuestionAnswerTabs> tabs(commonViewsTabs(record, count));
        QCOMPARE(tabs->countText(), text);
    }

    void tabsLeadingInset()
    {
        TabsRecord record;
        std::unique_ptr<tovan::QuestionAnswerTabs> inset(commonViewsTabs(record, 0, 1.4, 30.0));
        // A given inset is not scaled itself: 30 is reduced by 8 × 1.4 = 11.2, which leaves 18.8.
        // Without an inset the leading side equals the trailing one, 30 × 1.4 = 42.
        QCOMPARE(inset->leadingPadding(), 30 - 11.2);
        QCOMPARE(inset->trailingPadding(), 42.0);
        std::unique_ptr<tovan::QuestionAnswerTabs> plain(commonViewsTabs(record, 0, 1.4, std::nullopt));
        QCOMPARE(plain->leadingPadding(), 42.0);
        QCOMPARE(plain->rowHeight(), 46 * 1.4);
        // Tab positions are read after a resize to the row's own height, 64.4 cut to 64, and the
        // first tab must then start at the leading padding of 42.
        plain->resize(600, int(plain->rowHeight()));
        QCOMPARE(plain->tab(QuestionAnswerLens::answer)->x(), 42);
    }

    void tappingBindsThenSelectsEvenTheCurrentTab()
    {
        TabsRecord record;
        std::unique_ptr<tovan::QuestionAnswerTabs> tabs(commonViewsTabs(record));
        // This tab is already the current one, and the click must still report. A shortcut that
        // skips unchanged lenses would break this.
        tabs->tab(QuestionAnswerLens::answer)->click();
        QCOMPARE(record.selected, QList<QuestionAnswerLens>{QuestionAnswerLens::answer});
        tabs->tab(QuestionAnswerLens::simpler)->click();
        QCOMPARE(tabs->lens(), QuestionAnswerLens::simpler);
        QCOMPARE(record.bound, (QList<QuestionAnswerLens>{QuestionAnswerLens::answer, QuestionAnswerLens::simpler}));
        // Bind comes before select on each tap, so a select handler that reads the bound lens
        // already finds the new one.
        QCOMPARE(record.order, (QStringList{"bind", "select", "bind", "select"}));
        // The selected tab is filled at 0.09 and a tab neither selected nor hovered not at all;
        // tabHoverHandsOver expects 0.045 for one that is only hovered.
        QCOMPARE(tabs->tab(QuestionAnswerLens::simpler)->fillOpacity(), 0.09);
        QCOMPARE(tabs->tab(QuestionAnswerLens::answer)->fillOpacity(), 0.0);
    }

    void tabsReadAsSelectedForTheCurrentLens()
    {
        TabsRecord record;
        std::unique_ptr<tovan::QuestionAnswerTabs> tabs(commonViewsTabs(record));
        // An empty result means there is no accessible object or it is not selectable, which keeps
        // that case apart from a tab that is selectable but not selected. The state is queried
        // afresh on each call, so later calls see changes.
        auto selected = [&](QuestionAnswerLens lens) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tabs->tab(lens));
            if (!face || !face->state().selectable)
                return std::optional<bool>();
            return std::optional<bool>(face->state().selected);
        };
        QCOMPARE(selected(QuestionAnswerLens::answer), std::optional<bool>(true));
        QCOMPARE(selected(QuestionAnswerLens::simpler), std::optional<bool>(false));
        QAccessibleInterface* simpler = QAccessible::queryAccessibleInterface(tabs->tab(QuestionAnswerLens::simpler));
        QCOMPARE(simpler->role(), QAccessible::Button);
        QCOMPARE(simpler->text(QAccessible::Name), QStringLiteral("Simpler"));
        // Pressing through the accessibility action is a tap: bind, select, and the state follows.
        QVERIFY(simpler->actionInterface());
        // The interface is borrowed from Qt's accessibility cache, so it is not deleted here.
        simpler->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(record.order, (QStringList{"bind", "select"}));
        QCOMPARE(selected(QuestionAnswerLens::answer), std::optional<bool>(false));
        QCOMPARE(selected(QuestionAnswerLens::simpler), std::optional<bool>(true));
        // A lens set by the host (not a tap) moves the state too.
        tabs->setLens(QuestionAnswerLens::answer);
        QCOMPARE(selected(QuestionAnswerLens::answer), std::optional<bool>(true));
        QCOMPARE(selected(QuestionAnswerLens::simpler), std::optional<bool>(false));
    }

    void tabHoverHandsOver()
    {
        TabsRecord record;
        std::unique_ptr<tovan::QuestionAnswerTabs> tabs(commonViewsTabs(record));
        // The hover handler is called directly, since the order of enter and leave is the point
        // and real mouse moves would not fix it.
        tabs->tabHoverChanged(QuestionAnswerLens::answer, true);
        tabs->tabHoverChanged(QuestionAnswerLens::simpler, true);
        // "Answer" reports its exit after "Simpler" took the hover.
        tabs->tabHoverChanged(QuestionAnswerLens::answer, false);
        // The late exit names "Answer" while the hover belongs to "Simpler", so it is ignored.
        // Clearing on any exit would lose the highlight when the pointer crosses from one tab to
        // the other.
        QCOMPARE(tabs->hoveredLens(), std::optional<QuestionAnswerLens>(QuestionAnswerLens::simpler));
        QCOMPARE(tabs->tab(QuestionAnswerLens::simpler)->fillOpacity(), 0.045);
        tabs->tabHoverChanged(QuestionAnswerLens::simpler, false);
        QCOMPARE(tabs->hoveredLens(), std::nullopt);
    }

    void sourceCard_data()
    {
        QTest::addColumn<std::optional<QString>>("quote");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("trailing");
        QTest::addColumn<QString>("shownQuote");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("quote") << std::optional<QString>(QStringLiteral("  the passage \n")) << true << "open passage"
                               << "the passage" << "Open source context";
        // A quote of only white space counts as no quote: the label falls back to "open source"
        // and no quote is shown.
        QTest::newRow("blank quote") << std::optional<QString>(QStringLiteral(" \n\t")) << true << "open source" << ""
                                     << "Open source context";
        QTest::newRow("no quote") << std::optional<QString>() << true << "open source" << "" << "Open source context";
        // With the source gone the saved quote is still displayed, but the label and tooltip
        // change, and sourceCard expects the card to be disabled.
        QTest::newRow("source removed") << std::optional<QString>(QStringLiteral("kept")) << false << "source removed"
                                        << "kept" << "The original source is unavailable";
    }

    void sourceCard()
    {
        QFETCH(std::optional<QString>, quote);
        QFETCH(bool, available);
        QFETCH(QString, trailing);
        QFETCH(QString, shownQuote);
        QFETCH(QString, tooltip);
        int opened = 0;
        const QColor green = QColor::fromRgbF(0.07f, 0.48f, 0.23f);
        tovan::QuestionSourceContextCard card(QStringLiteral("Biology  ·  p. 12"), quote, available, 1.0,
                                              [&] { ++opened; }, green);
        QCOMPARE(card.trailingLabel(), trailing);
        QCOMPARE(card.shownQuote(), shownQuote);
        QCOMPARE(card.toolTip(), tooltip);
        QCOMPARE(card.isEnabled(), available);
        // An unavailable source is struck through and loses the given tint, while the
        // pointing-hand cursor is expected in both states.
        QCOMPARE(card.locationFont().strikeOut(), !available);
        QCOMPARE(card.tint() == green, available);
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        card.resize(400, card.heightForWidth(400));
        card.show();
        // Qt drops mouse events sent to a disabled widget, so the removed source must leave the
        // counter at 0.
        QTest::mouseClick(&card, Qt::LeftButton);
        QCOMPARE(opened, available ? 1 : 0);
        // A quote line makes the card taller.
        tovan::QuestionSourceContextCard bare(QStringLiteral("Biology"), std::nullopt, true, 1.0, {}, green);
        // The check works both ways: taller than a card without a quote when one is shown, and not
        // taller when the quote is blank.
        QCOMPARE(card.heightForWidth(400) > bare.heightForWidth(400), !shownQuote.isEmpty());
    }

    void suggestionLimit_data()
    {
        QTest::addColumn<int>("prompts");
        QTest::addColumn<std::optional<int>>("limit");
        QTest::addColumn<int>("rows");
        // The number of rows is the smaller of prompt count and limit. A missing limit shows the
        // whole list, and a negative one counts as 0.
        QTest::newRow("five with limit 3") << 5 << std::optional<int>(3) << 3;
        QTest::newRow("five without limit") << 5 << std::optional<int>() << 5;
        QTest::newRow("two with limit 3") << 2 << std::optional<int>(3) << 2;
        QTest::newRow("empty") << 0 << std::optional<int>() << 0;
        QTest::newRow("limit 0") << 4 << std::optional<int>(0) << 0;
        QTest::newRow("negative limit shows none") << 4 << std::optional<int>(-2) << 0;
    }

    void suggestionLimit()
    {
        QFETCH(int, prompts);
        QFETCH(std::optional<int>, limit);
        QFETCH(int, rows);
        QList<QString> list;
        for (int i = 0; i < prompts; ++i)
            list << QStringLiteral("Prompt %1").arg(i + 1);
        QStringList used;
        tovan::QuestionSuggestionList view(list, 1.2, limit, [&](const QString& p) { used << p; });
        QCOMPARE(view.rows().size(), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(view.rows().at(i)->prompt(), list.at(i));
        // The second row is clicked rather than the first, so a callback that passed on the first
        // prompt each time would fail.
        if (rows > 1) {
            view.rows().at(1)->click();
            QCOMPARE(used, QStringList{list.at(1)});
        }
    }

    void suggestionPromptPassedUnchanged()
    {
        QStringList used;
        // Outer spaces and HTML-like tags must reach the callback as they are: the row may neither
        // trim the prompt nor treat it as rich text.
        const QString prompt = QStringLiteral("  Why <b>so</b>?  ");
        tovan::QuestionSuggestionList view({prompt}, 1, std::nullopt, [&](const QString& p) { used << p; });
        view.rows().at(0)->click();
        QCOMPARE(used, QStringList{prompt});
    }

    void suggestionColoursAndHover()
    {
        tovan::QuestionSuggestionList light({QStringLiteral("A"), QStringLiteral("B")}, 1, std::nullopt, {});
        auto* row = light.rows().at(0);
        QCOMPARE(row->fillColor(false), QColor(Qt::white));
        QCOMPARE(row->borderColor(true), QColor::fromRgbF(0, 0, 0, 0.65f));
        tovan::QuestionSuggestionList dark({QStringLiteral("A")}, 1, std::nullopt, {});
        // The dark palette is set on this list alone, so its rows must take their colours from the
        // widget's palette and not from the scheme applied to the whole application.
        dark.setPalette(tovan::TovanPalette::palette(tovan::ColorScheme::dark));
        auto* darkRow = dark.rows().at(0);
        QCOMPARE(darkRow->fillColor(true), QColor::fromRgbF(1, 1, 1, 0.10f));
        QCOMPARE(darkRow->borderColor(true), QColor::fromRgbF(1, 1, 1, 0.58f));
        QCOMPARE(darkRow->fillColor(false), QColor(Qt::black));

        // Hover is keyed by the prompt text. As with the tabs, the exit of "A" arrives after "B"
        // took over and must not clear it.
        light.rowHoverChanged(QStringLiteral("A"), true);
        light.rowHoverChanged(QStringLiteral("B"), true);
        light.rowHoverChanged(QStringLiteral("A"), false);
        QCOMPARE(light.hoveredPrompt(), std::optional<QString>(QStringLiteral("B")));
        // Rows are at least 48 × scale high.
        tovan::QuestionSuggestionList big({QStringLiteral("A")}, 1.4, std::nullopt, {});
        // 48 × 1.4 is 67.2, cut to 67 because heightForWidth gives whole pixels.
        QVERIFY(big.rows().at(0)->heightForWidth(400) >= int(48 * 1.4));
    }

    void gapTag()
    {
        tovan::CanvasQuestionGapContext context;
        context.principleTitle = QStringLiteral("Osmosis");
        tovan::QuestionGapContextTag tag(context, 1.0, Qt::darkGreen, Qt::lightGray);
        QCOMPARE(tag.text(), QStringLiteral("Exploring gap: Osmosis"));
        QCOMPARE(tag.accessibleName(), QStringLiteral("Exploring learning gap: Osmosis"));
        QCOMPARE(tag.sizeHint().height(), 32);
        tovan::QuestionGapContextTag scaled(context, 1.4, Qt::darkGreen, Qt::lightGray);
        // The height is rounded, not cut: 32 × 1.4 = 44.8 becomes 45.
        QCOMPARE(scaled.sizeHint().height(), 45);
        QCOMPARE(scaled.textFont().pixelSize(), 15);
        // At 80 pixels the text no longer fits, so the drawn text is shortened with an ellipsis.
        // The accessible name checked above spells out the full wording.
        tag.resize(80, 32);
        QVERIFY(tag.shownText().endsWith(QStringLiteral("…")));
    }

    void reanswerButton()
    {
        int runs = 0;
        tovan::QuestionReanswerButton button([&] { ++runs; });
        const QColor rest = button.fillColor();
        // The event is sent straight to the button, so the hover check does not depend on where
        // the real pointer is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        QVERIFY(button.fillColor() != rest);
        button.click();
        QCOMPARE(runs, 1);
        button.setEnabled(false);
        // No leave event was sent, so the hover colour has to give way because the button is
        // disabled.
        QCOMPARE(button.fillColor(), rest);
        QCOMPARE(button.drawnOpacity(), 0.45);
        // Qt's click() does nothing on a disabled button, so the run count stays at 1.
        button.click();
        QCOMPARE(runs, 1);
    }
};

TOVAN_TEST(QuestionCommonViewsTest)
#include "tst_QuestionCommonViews.moc"
