/*
 * Checks the mark rules as plain functions, with no window or open document: names for drawn
 * overlays, hit testing, zoom scales, mark signatures and toolbar placement, and which content
 * links may be opened. A name ties the first parts together: it is written from a kind and an id,
 * kept with a drawn rectangle, and read back on a hit to tell which mark was clicked. Slots ending
 * in _data fill tables for the slot of the same name, which Qt Test runs once per row. The slots
 * share just the constant kID, so their order doesn't matter.
 */
#include "TestRegistry.h"

#include "platform/desktop/ExternalLinks.h"
#include "sources/model/PDFMarks.h"

#include <QTest>

namespace pdfmarkstest {
using namespace tovan;
const QUuid kID = QUuid::fromString(QStringLiteral("ABCDEF01-2345-4678-89AB-CDEF01234567"));
} // namespace pdfmarkstest

class PDFMarksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Writes one name and reads another, so the two directions are pinned separately to the same
    // three-part format.
    void names()
    {
        using namespace tovan;
        using namespace pdfmarkstest;
        // The id comes out in lower case and without braces although kID was given in capitals.
        // Reading accepts capitals as well, since the ids are compared by value and not as text.
        QCOMPARE(pdfmarks::userName(PDFReaderMarkKind::question, kID),
                 QStringLiteral("Tovan|question|abcdef01-2345-4678-89ab-cdef01234567"));
        const auto parsed = pdfmarks::parseUserName("Tovan|citation|ABCDEF01-2345-4678-89AB-CDEF01234567");
        QVERIFY(parsed);
        QCOMPARE(parsed->kind, PDFReaderMarkKind::citation);
        QCOMPARE(parsed->id, kID);
    }

    // The parser must give no result for anything but three parts with a known lower-case kind and
    // a plain id. The two-part and four-part rows pin the count from both sides.
    void malformedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("document's own") << "John";
        QTest::newRow("unknown kind") << "Tovan|note|abcdef01-2345-4678-89ab-cdef01234567";
        QTest::newRow("not a uuid") << "Tovan|question|abc";
        // QUuid::fromString accepts braces by itself, so this form has to be refused by the name
        // parser.
        QTest::newRow("braced uuid") << "Tovan|question|{abcdef01-2345-4678-89ab-cdef01234567}";
        QTest::newRow("four parts") << "Tovan|question|abcdef01-2345-4678-89ab-cdef01234567|x";
        QTest::newRow("two parts") << "Tovan|question";
        QTest::newRow("kind in capitals") << "Tovan|Question|abcdef01-2345-4678-89ab-cdef01234567";
        QTest::newRow("empty") << "";
    }
    void malformedNames()
    {
        QFETCH(QString, name);
        QVERIFY(!tovan::pdfmarks::parseUserName(name));
    }

    // Marks are listed in drawing order, so where rectangles overlap the later entry is the one on
    // top. The name of the mark that was hit is then parsed, and a name in another format counts
    // as no hit.
    void hitTest()
    {
        using namespace tovan;
        using namespace pdfmarkstest;
        const QUuid other = QUuid::createUuid();
        const QList<pdfmarks::DrawnMark> marks{
            {QRectF(10, 10, 100, 20), pdfmarks::userName(PDFReaderMarkKind::annotation, kID)},
            {QRectF(50, 10, 100, 20), pdfmarks::userName(PDFReaderMarkKind::citation, other)},
            {QRectF(300, 300, 10, 10), QStringLiteral("Reviewer note")},
        };
        // Overlap: the last drawn wins.
        QCOMPARE(pdfmarks::hitTest(marks, {60, 15}), std::optional(pdfmarks::MarkID{PDFReaderMarkKind::citation, other}));
        // At x 20 just the first mark is in reach: the second starts at x 50, or 48 with the slop.
        QCOMPARE(pdfmarks::hitTest(marks, {20, 15}), std::optional(pdfmarks::MarkID{PDFReaderMarkKind::annotation, kID}));
        // 2-point slop around the rectangle, not 3.
        QVERIFY(pdfmarks::hitTest(marks, {8.5, 15}));
        // The first rectangle starts at x 10, so its slop reaches to 8: the point at 8.5 above is
        // in, 7 is out.
        QVERIFY(!pdfmarks::hitTest(marks, {7, 15}));
        // The document's own overlay on top: an ordinary click.
        QVERIFY(!pdfmarks::hitTest(marks, {305, 305}));
        QVERIFY(!pdfmarks::hitTest({}, {0, 0}));
    }

    void fitAndScale_data()
    {
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("scale");
        QTest::newRow("100 percent") << 852.0 << 800.0 << 100 << 1.0;
        QTest::newRow("150 percent") << 852.0 << 800.0 << 150 << 1.5;
        // The expected fit takes 52 points off the view width: (60 - 52) / 800 is 0.01, raised to
        // 0.1. Half of that is 0.05, which the minimum then lifts to 0.25.
        QTest::newRow("narrow view: fit floor 0.1, then the view's minimum") << 60.0 << 800.0 << 50 << 0.25;
        // (852 - 52) / 100 is 8, and 250 percent of it is 20, so the maximum of 5 decides.
        QTest::newRow("the view's maximum") << 852.0 << 100.0 << 250 << 5.0;
    }
    void fitAndScale()
    {
        QFETCH(double, viewWidth);
        QFETCH(double, pageWidth);
        QFETCH(int, percent);
        QFETCH(double, scale);
        const double fit = tovan::pdfmarks::fitScale(viewWidth, pageWidth);
        QCOMPARE(tovan::pdfmarks::scaleFor(fit, percent, 0.25, 5.0), scale);
    }

    // A PDF's 100 % is the fit, but no smaller than a readable 0.75: the source pane of an
    // 800-point window fitted a letter page at about 0.45.
    void aPDFFitStaysReadable_data()
    {
        QTest::addColumn<double>("viewWidth");
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("fit");
        QTest::newRow("wide view: the fit") << 852.0 << 800.0 << 1.0;
        // (520 - 52) / 612 is about 0.76, just above the 0.75 floor, so the fit itself stands.
        QTest::newRow("source pane at 980") << 520.0 << 612.0 << 468 / 612.0;
        // (320 - 52) / 612 is about 0.44, so the floor takes over.
        QTest::newRow("source pane at 800") << 320.0 << 612.0 << 0.75;
        QTest::newRow("a sliver") << 60.0 << 800.0 << 0.75;
    }
    void aPDFFitStaysReadable()
    {
        QFETCH(double, viewWidth);
        QFETCH(double, pageWidth);
        QFETCH(double, fit);
        QCOMPARE(tovan::pdfmarks::readableFitScale(viewWidth, pageWidth), fit);
        QVERIFY(tovan::pdfmarks::readableFitScale(viewWidth, pageWidth) >= tovan::pdfmarks::fitScale(viewWidth, pageWidth));
    }

    // The arguments are a force flag, the percent and width last applied, and the new percent and
    // width. A width change of up to half a point is ignored, while a new percent or the flag is
    // enough alone.
    void zoomReapplies()
    {
        using tovan::pdfmarks::zoomNeedsApplying;
        QVERIFY(!zoomNeedsApplying(false, 100, 800, 100, 800.5));
        QVERIFY(zoomNeedsApplying(false, 100, 800, 100, 800.6));
        QVERIFY(zoomNeedsApplying(false, 100, 800, 110, 800));
        QVERIFY(zoomNeedsApplying(true, 100, 800, 100, 800));
    }

    // A signature tells whether the drawn marks changed: equal input must give an equal value, and
    // a change that shows must give another. Each variant below differs from the base in one
    // input, so a failure points at that input.
    void signatures()
    {
        using namespace tovan;
        SourceAnnotation a;
        a.id = pdfmarkstest::kID;
        a.selectedText = "cell";
        const auto base = pdfmarks::markSignature({a}, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt);
        QCOMPARE(pdfmarks::markSignature({a}, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt), base);
        auto recoloured = a;
        recoloured.color = SourceAnnotationColor::blue;
        QVERIFY(pdfmarks::markSignature({recoloured}, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt) != base);
        auto commented = a;
        commented.comment = QString("why");
        QVERIFY(pdfmarks::markSignature({commented}, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt) != base);
        // The lists are the same as in the base; just the optional id after them is set, and that
        // alone must count as a change.
        QVERIFY(pdfmarks::markSignature({a}, {}, {}, {}, {}, a.id, std::nullopt, std::nullopt) != base);
        QVERIFY(pdfmarks::markSignature({a}, {}, {}, {{2, "claim"}}, {}, std::nullopt, std::nullopt, std::nullopt) != base);
        // The annotation item carries no page: moving a highlight's own page alone changes nothing.
        auto moved = a;
        moved.pageNumber = 9;
        QCOMPARE(pdfmarks::markSignature({moved}, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt), base);
    }

    void toolbarPlacement_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QSizeF>("host");
        QTest::addColumn<QPointF>("center");
        QTest::newRow("inside") << QPointF(400, 200) << QSizeF(800, 600) << QPointF(400, 200);
        QTest::newRow("narrow host") << QPointF(20, 200) << QSizeF(300, 600) << QPointF(210, 200);
        // The sides ask for 210 points each, so the right limit is 300 - 210 = 90, below the left
        // limit of 210. The left limit wins, whichever side the anchor is on.
        QTest::newRow("narrow host, right anchor") << QPointF(290, 200) << QSizeF(300, 600) << QPointF(210, 200);
        QTest::newRow("near the top") << QPointF(400, 5) << QSizeF(800, 600) << QPointF(400, 28);
        QTest::newRow("below the bottom") << QPointF(400, 900) << QSizeF(800, 600) << QPointF(400, 572);
        QTest::newRow("right edge") << QPointF(790, 200) << QSizeF(800, 600) << QPointF(590, 200);
        // The same happens in height: 50 - 28 = 22 is less than the top limit of 28, so the top
        // limit wins.
        QTest::newRow("low host") << QPointF(400, 40) << QSizeF(800, 50) << QPointF(400, 28);
    }
    void toolbarPlacement()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QSizeF, host);
        QFETCH(QPointF, center);
        QCOMPARE(tovan::pdfmarks::toolbarCenter(anchor, host), center);
    }

    // Given the bar's width, the bar stays wholly inside the host, 8 points from its sides.
    void toolbarPlacementKeepsTheBarInside_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("hostWidth");
        QTest::addColumn<double>("barWidth");
        QTest::addColumn<double>("x");
        QTest::newRow("wide host: the rule alone") << QPointF(400, 200) << 800.0 << 302.0 << 400.0;
        // 800 - 210 = 590 puts the right end of a 302-point bar at 741, already well inside, so
        // the bar's width changes nothing.
        QTest::newRow("wide host, right edge: the rule alone") << QPointF(790, 200) << 800.0 << 302.0 << 590.0;
        // The plain rule gives 210, which would end the bar at 361 in a 335-point host. It is
        // pulled back to 176, so the bar runs from 25 to 327.
        QTest::newRow("narrow host, left anchor") << QPointF(20, 200) << 335.0 << 302.0 << 335 - 8 - 151.0;
        QTest::newRow("narrow host, right anchor") << QPointF(330, 200) << 335.0 << 302.0 << 335 - 8 - 151.0;
        QTest::newRow("host narrower than the bar: its leading end") << QPointF(100, 200) << 250.0 << 302.0 << 8 + 151.0;
    }
    void toolbarPlacementKeepsTheBarInside()
    {
        QFETCH(QPointF, anchor);
        QFETCH(double, hostWidth);
        QFETCH(double, barWidth);
        QFETCH(double, x);
        const QPointF centre = tovan::pdfmarks::toolbarCenter(anchor, QSizeF(hostWidth, 600), barWidth);
        QCOMPARE(centre.x(), x);
        QCOMPARE(centre.y(), 200.0);
    }

    void contentLinks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com/a" << true;
        QTest::newRow("capital scheme") << "HTTPS://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("route link") << "tovan://workspace/1" << false;
        QTest::newRow("mail") << "mailto:a@b.c" << false;
        // The scheme alone is not enough: a web link without a host is refused too.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/relative" << false;
    }
    void contentLinks()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        int opened = 0;
        // The opener passed in counts its calls, so the test starts no browser.
        const bool handed = tovan::externalLinks::open(QUrl(url), [&](const QUrl&) {
            ++opened;
            return true;
        });
        QCOMPARE(handed, opens);
        // A refused link must not reach the opener at all; checking the returned value alone would
        // miss a call whose result was dropped.
        QCOMPARE(opened, opens ? 1 : 0);
    }
};

TOVAN_TEST(PDFMarksTest)
#include "tst_PDFMarks.moc"
