/*
 * Checks the rules behind a mind map's toolbar, its search panel and the inspector's action bar as
 * plain functions and values, with no window involved. The table tests feed an input to one or a
 * few functions and compare the returned texts, symbols and flags. Two kinds of test go through a
 * sequence instead: repeated zoom presses act on one CanvasViewport, and the hover tests send
 * enter and leave calls to one HoverState, where the order of the calls decides the result.
 */
#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasViewport.h"
#include "mindmap/model/MindMapInspectorContent.h"
#include "mindmap/model/MindMapToolbarContent.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::mindmap;

class tst_MindMapToolbarContent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each list holds the text after the first press, the second and so on, starting from 100%.
    // The final value appears twice to show that a further press at the limit changes nothing:
    // without the lower limit, the ninth press out would read about 26% and not 30%.
    void zoomPresses_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("in from 1.0") << mindMapToolbar::zoomInFactor
                                     << QStringList{"116%", "135%", "156%", "181%", "210%", "220%", "220%"};
        QTest::newRow("out from 1.0") << mindMapToolbar::zoomOutFactor
                                      << QStringList{"86%", "74%", "64%", "55%", "47%", "40%", "35%", "30%", "30%"};
    }
    void zoomPresses()
    {
        QFETCH(double, factor);
        QFETCH(QStringList, shown);
        // Created once per row and changed by each press, so rounding in the text must not reach
        // the stored zoom. With a factor near 1.16, two presses give 1.3456, shown as 135%, and a
        // third gives 156%; going on from a rounded 1.35 would show 157%.
        CanvasViewport viewport;
        QStringList seen;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // The fixed point is the place the zoom is centred on; the test reads nothing but the
            // resulting zoom.
            viewport.zoomBy(factor, QPointF(600, 400));
            seen.append(mindMapToolbar::zoomPercentage(viewport.zoom));
        }
        QCOMPARE(seen, shown);
    }

    // Halves round up. 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties. The
    // first is the telling one, as rounding halves to even would turn 12.5 into 12.
    void zoomPercentage_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1.0 << QStringLiteral("100%");
        QTest::newRow("a half rounds up") << 0.125 << QStringLiteral("13%");
        QTest::newRow("another half") << 0.375 << QStringLiteral("38%");
        QTest::newRow("just under a half") << 0.3749 << QStringLiteral("37%");
        QTest::newRow("lower limit") << CanvasViewport::minimumZoom << QStringLiteral("30%");
        QTest::newRow("upper limit") << CanvasViewport::maximumZoom << QStringLiteral("220%");
    }
    void zoomPercentage()
    {
        QFETCH(double, zoom);
        QFETCH(QString, text);
        QCOMPARE(mindMapToolbar::zoomPercentage(zoom), text);
    }

    // The faces name what a press will do, not the current state: the dark appearance shows the
    // sun and offers light. One string column serves both controls, so the flag for the branches
    // is written as "true" or "false" and turned into a bool in the test.
    void faces_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("label");
        QTest::newRow("all collapsed") << "branches" << "true" << "arrow.up.left.and.arrow.down.right"
                                       << "Expand all branches";
        QTest::newRow("some open") << "branches" << "false" << "arrow.down.right.and.arrow.up.left"
                                   << "Collapse all branches";
        QTest::newRow("system") << "appearance" << "system" << "moon" << "Use dark appearance";
        QTest::newRow("light") << "appearance" << "light" << "moon" << "Use dark appearance";
        QTest::newRow("dark") << "appearance" << "dark" << "sun.max" << "Use light appearance";
        // The stored value is matched with its case, so "Dark" is not taken as dark and gets the
        // same face as "system".
        QTest::newRow("unknown value") << "appearance" << "Dark" << "moon" << "Use dark appearance";
    }
    void faces()
    {
        QFETCH(QString, control);
        QFETCH(QString, input);
        QFETCH(QString, symbol);
        QFETCH(QString, label);
        const mindMapToolbar::ControlFace face = control == QLatin1String("branches")
            ? mindMapToolbar::branchesFace(input == QLatin1String("true"))
            : mindMapToolbar::appearanceFace(input);
        QCOMPARE(face.symbol, symbol);
        QCOMPARE(face.label, label);
    }

    // Just the exact value "dark" leads to "light"; the other values, unknown ones included, lead
    // to "dark". This has to agree with the labels in faces, or the button would announce one
    // appearance and store another.
    void nextAppearance_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("next");
        QTest::newRow("system") << "system" << "dark";
        QTest::newRow("dark") << "dark" << "light";
        QTest::newRow("light") << "light" << "dark";
        QTest::newRow("unknown") << "sepia" << "dark";
        QTest::newRow("empty") << "" << "dark";
    }
    void nextAppearance()
    {
        QFETCH(QString, stored);
        QFETCH(QString, next);
        QCOMPARE(mindMapToolbar::nextAppearance(stored), next);
    }

    // Follows a pointer that moves fast enough for enter and leave calls to overlap. Control and
    // caption are cleared separately, and each is cleared only if it still belongs to the control
    // being left.
    void hoverQuickMoves()
    {
        using mindMapToolbar::HoverState;
        HoverState hover;
        hover.enter(mindMapToolbar::fitControl, true, QStringLiteral("Fit map to window"));
        // The next control is entered before the first one's leave arrives.
        hover.enter(mindMapToolbar::resetControl, true, QStringLiteral("Reset view"));
        // A late leave. The hovered control is already the reset control and the caption already
        // "Reset view", so neither matches and both stay.
        hover.leave(mindMapToolbar::fitControl, true, QStringLiteral("Fit map to window"));
        QCOMPARE(hover.hoveredControl, std::optional<QString>(mindMapToolbar::resetControl));
        QCOMPARE(hover.hoveredCaption, std::optional<QString>(QStringLiteral("Reset view")));
        // A control without a caption keeps the caption of the one before until that one leaves.
        hover.enter(mindMapToolbar::zoomInControl, false, QStringLiteral("Zoom in"));
        // Here the two parts go different ways: the hovered control is now zoom-in and stays,
        // while the caption is still "Reset view", matches the one passed in, and is cleared.
        hover.leave(mindMapToolbar::resetControl, true, QStringLiteral("Reset view"));
        QCOMPARE(hover.hoveredControl, std::optional<QString>(mindMapToolbar::zoomInControl));
        QCOMPARE(hover.hoveredCaption, std::nullopt);
        hover.leave(mindMapToolbar::zoomInControl, false, QStringLiteral("Zoom in"));
        QCOMPARE(hover, HoverState());
    }

    // The caption is cleared by comparing its text, so a label that changes under the pointer must
    // be changed in the hover state as well. If the state still held "Collapse all branches", a
    // leave carrying "Expand all branches" would not match, and the old caption would remain.
    void hoverLeaveAfterToggleAll()
    {
        mindMapToolbar::HoverState hover;
        hover.enter(mindMapToolbar::branchesControl, true, QStringLiteral("Collapse all branches"));
        // The toggle puts the new label in place; the leave then carries the new label too.
        hover.hoveredCaption = QStringLiteral("Expand all branches");
        hover.leave(mindMapToolbar::branchesControl, true, QStringLiteral("Expand all branches"));
        QCOMPARE(hover, mindMapToolbar::HoverState());
    }

    // The clear button looks at the raw text and the result area at the text without surrounding
    // white space. Three spaces can therefore be cleared but do not open an empty result list.
    void searchPanelParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("results");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("only spaces") << "   " << true << false;
        QTest::newRow("line breaks and tabs") << "\n\t " << true << false;
        QTest::newRow("a word") << " force " << true << true;
    }
    void searchPanelParts()
    {
        QFETCH(QString, text);
        QFETCH(bool, clear);
        QFETCH(bool, results);
        QCOMPARE(mindMapToolbar::showsClearButton(text), clear);
        QCOMPARE(mindMapToolbar::showsResultArea(text), results);
    }

    // A gap replaces the state in the tag and in the accessible label, while the mark goes on
    // showing the state. Fading has no mark of its own in this table: it shares the encountered
    // mark and is told apart by its tag.
    void resultRow_data()
    {
        QTest::addColumn<PrincipleEvidenceState>("state");
        QTest::addColumn<bool>("gap");
        // Held as an int, so that Kind needs neither a meta-type declaration nor a toString
        // specialisation here.
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("accessible");
        using K = MindMapNodeMark::Kind;
        using S = PrincipleEvidenceState;
        QTest::newRow("not encountered") << S::notEncountered << false << int(K::notEncountered) << "NOT ENCOUNTERED"
                                         << "Open Force, Not encountered";
        QTest::newRow("encountered") << S::encountered << false << int(K::encountered) << "ENCOUNTERED"
                                     << "Open Force, Encountered";
        QTest::newRow("practiced") << S::practiced << false << int(K::practiced) << "PRACTICED"
                                   << "Open Force, Practiced";
        QTest::newRow("demonstrated") << S::demonstrated << false << int(K::demonstrated) << "DEMONSTRATED"
                                      << "Open Force, Demonstrated";
        QTest::newRow("fading: encountered mark") << S::fading << false << int(K::encountered) << "PRACTICED EARLIER"
                                                  << "Open Force, Practiced earlier";
        QTest::newRow("gap over any state") << S::demonstrated << true << int(K::demonstrated) << "GAP"
                                            << "Open Force, learning gap";
    }
    void resultRow()
    {
        QFETCH(PrincipleEvidenceState, state);
        QFETCH(bool, gap);
        QFETCH(int, mark);
        QFETCH(QString, tag);
        QFETCH(QString, accessible);
        // Aggregate initialisation depends on the order of ResultRow's fields: id, title, state,
        // gap. Reordering them there affects this line.
        const mindMapToolbar::ResultRow row{pid(1), QStringLiteral("Force"), state, gap};
        QCOMPARE(int(row.markKind()), mark);
        QCOMPARE(row.tag(), tag);
        QCOMPARE(row.accessibleLabel(), accessible);
    }

    // The two flags work independently: the follow-up flag picks both button texts, and the gap
    // flag decides the prominence. The ask button is prominent when there is no gap and steps back
    // when there is one. The last row still expects a gap text, because that function does not
    // know whether a gap exists.
    void inspectorActionBar_data()
    {
        QTest::addColumn<bool>("hasGap");
        QTest::addColumn<bool>("followup");
        QTest::addColumn<QString>("gapText");
        QTest::addColumn<QString>("askText");
        QTest::addColumn<bool>("askProminent");
        QTest::newRow("gap, follow-ups") << true << true << "Explore as follow-up" << "Ask as follow-up" << false;
        QTest::newRow("gap, new questions") << true << false << "Start gap question" << "Ask as new question" << false;
        QTest::newRow("no gap") << false << false << "Start gap question" << "Ask as new question" << true;
    }
    void inspectorActionBar()
    {
        QFETCH(bool, hasGap);
        QFETCH(bool, followup);
        QFETCH(QString, gapText);
        QFETCH(QString, askText);
        QFETCH(bool, askProminent);
        QCOMPARE(mindMapInspector::gapButtonText(followup), gapText);
        QCOMPARE(mindMapInspector::askButtonText(followup), askText);
        QCOMPARE(mindMapInspector::askButtonIsProminent(hasGap), askProminent);
    }
};

TOVAN_TEST(tst_MindMapToolbarContent)
#include "tst_MindMapToolbarContent.moc"
