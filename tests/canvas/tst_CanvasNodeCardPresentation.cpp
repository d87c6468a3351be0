/*
 * Pins down how a question card on the canvas looks and reads, in two halves. The first feeds
 * questions, citations and source lists to CanvasNodeCardPresentation, QuestionRelationshipBadge
 * and resolveQuestionSourceContext, and compares the plain values they return: colours, sizes,
 * badges, pills, texts. The second hands pills to CanvasCardPillRow::arrange with a child count, a
 * row width and a font, and checks the rectangles and shortened labels that come back. Those pills
 * are built by hand, so the row checks do not depend on how the first half chooses its pills. The
 * test methods share no state; each builds its input from the helpers below.
 */
#include "CanvasModelFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/QuestionSourceContext.h"
#include "canvas/view/card/CanvasCardPillRow.h"
#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/card/QuestionRelationshipBadge.h"

#include <QFontMetricsF>
#include <QTest>

namespace tovan::canvasnodecardpresentation_test {

using Edge = std::optional<CanvasEdgeType>;

// The common starting point, which the tests then change field by field. They rely on it having
// neither a source id nor an anchor: the first check in pillsAppearOnlyUnderTheirConditions
// expects it to yield no pill, and imageAttachmentCount expects 0 from it.
CanvasQuestion presentationQuestion()
{
    return test::makeQuestion(1);
}

// The source number is what ties a citation to a question. With 400 it belongs to a question whose
// sourceId is uuidN(400), while 401 makes it a citation of some other source. A page of nullopt
// stands for a citation without a page. The section label is not set here, so it stays as
// makeCitation leaves it, which case 3 of sourceContext relies on.
CanvasCitation presentationCitation(int n, int source, std::optional<qint64> page, const QString& quote,
                                    bool available = true)
{
    CanvasCitation c = test::makeCitation(n, 1, source);
    c.pageNumber = page;
    c.quoteText = quote;
    c.sourceAvailable = available;
    return c;
}

// The callers vary the MIME type, since that decides whether an attachment counts as an image. It
// goes into both mimeType and the data URL, so the two agree: "image/png" gives a URL that starts
// with data:image/png;base64.
CanvasQuestionAttachment presentationAttachment(const QString& id, const QString& mime)
{
    CanvasQuestionAttachment a;
    a.id = id;
    a.name = id + QStringLiteral(".bin");
    a.mimeType = mime;
    a.size = 10;
    a.dataUrl = QStringLiteral("data:") + mime + QStringLiteral(";base64,AA==");
    return a;
}

QColor rgb(double r, double g, double b)
{
    // QColor::fromRgbF takes float in Qt 6, so the casts spell out the narrowing from double.
    // Alpha is not passed and stays at its default of 1.0, which makes each colour built here
    // opaque.
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// Looks a pill up by kind, so that a check does not depend on its place in the row; the first
// match wins. The result points into the caller's list, which must outlive it and stay unchanged
// meanwhile. A kind that is not in the list gives null.
const CanvasCardPill* pillOf(const QList<CanvasCardPill>& pills, CanvasCardPillKind kind)
{
    for (const CanvasCardPill& pill : pills)
        if (pill.kind == kind)
            return &pill;
    return nullptr;
}

// One pill of a card's row, as the card builds it.
inline CanvasCardPill pill(CanvasCardPillKind kind, const QString& label, int layoutPriority,
                           std::optional<double> maximumLabelWidth = std::nullopt, std::optional<double> dotOpacity = std::nullopt)
{
    CanvasCardPill p;
    p.kind = kind;
    p.label = label;
    p.layoutPriority = layoutPriority;
    // Only values that were passed are written. Leaving one out keeps the default of
    // CanvasCardPill, so a pill made without a maximum or a dot is the same as one whose fields
    // were never touched.
    if (maximumLabelWidth)
        p.maximumLabelWidth = *maximumLabelWidth;
    if (dotOpacity)
        p.dotOpacity = *dotOpacity;
    return p;
}

} // namespace tovan::canvasnodecardpresentation_test


// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name then runs once for each row. QFETCH finds a column by the
// variable's name and needs the same type as addColumn, so renaming or retyping a column means
// changing both slots.
class CanvasNodeCardPresentationTest : public QObject {
    Q_OBJECT
private slots:
    void relationshipBadge_data()
    {
        QTest::addColumn<std::optional<tovan::CanvasEdgeType>>("edge");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QColor>("color");
        using tovan::canvasnodecardpresentation_test::rgb;
        // An empty optional stands for a question without an edge to a parent, which is a root
        // question. The other rows wrap the edge type in std::optional because a streamed value
        // must have exactly the type of its column.
        QTest::newRow("root") << std::optional<tovan::CanvasEdgeType>() << "ROOT QUESTION" << "Root Question"
                              << rgb(0.07, 0.48, 0.23);
        QTest::newRow("follow-up") << std::optional(tovan::CanvasEdgeType::followup) << "FOLLOW-UP" << "Follow-up"
                                   << rgb(0.12, 0.46, 0.92);
        QTest::newRow("tangent") << std::optional(tovan::CanvasEdgeType::tangent) << "TANGENT" << "Tangent"
                                 << rgb(0.67, 0.27, 0.20);
    }
    void relationshipBadge()
    {
        QFETCH(std::optional<tovan::CanvasEdgeType>, edge);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QFETCH(QColor, color);
        using tovan::QuestionRelationshipBadge;
        QCOMPARE(QuestionRelationshipBadge::text(edge), text);
        // The drawn text and the spoken label are separate values: the badge shows "FOLLOW-UP" in
        // capitals, while assistive technology gets "Follow-up".
        QCOMPARE(QuestionRelationshipBadge::accessibleLabel(edge), spoken);
        QCOMPARE(QuestionRelationshipBadge::color(edge), color);
        QCOMPARE(QuestionRelationshipBadge::color(edge).alphaF(), 1.0);
    }

    // The badge grows as a whole with its scale: height, font, letter spacing and side padding are
    // each multiplied by it. At 1.4 that means a height of 29.4, a font of qRound(11.9) = 12
    // pixels, a letter spacing of about 1.26 and 22.4 of padding around the text.
    void relationshipBadgeScales_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("collapsed card") << 0.82;
        QTest::newRow("expanded at zoom 1") << 1.0;
        QTest::newRow("expanded zoomed out") << 1.4;
    }
    void relationshipBadgeScales()
    {
        QFETCH(double, scale);
        using tovan::QuestionRelationshipBadge;
        const auto edge = std::optional(tovan::CanvasEdgeType::followup);
        const QSizeF size = QuestionRelationshipBadge::size(edge, scale);
        QCOMPARE(size.height(), 21 * scale);
        const QFont font = QuestionRelationshipBadge::font(scale);
        // Pixel sizes are whole numbers in QFont, so the scaled size is rounded: 8.5 * 0.82 = 6.97
        // becomes 7, and 8.5 at scale 1 becomes 9. The font therefore does not grow in exact
        // proportion to the height.
        QCOMPARE(font.pixelSize(), qRound(8.5 * scale));
        QVERIFY(std::abs(font.letterSpacing() - 0.9 * scale) <= 1.0 / 64); // Qt keeps it in 1/64ths
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // The text has to be measured with the font of the same scale, letter spacing included,
        // because the badge takes its width from that text plus 8 * scale on each side. An
        // unscaled font would give a different width in the 0.82 and 1.4 rows.
        const double textWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("FOLLOW-UP"));
        QCOMPARE(size.width(), textWidth + 16 * scale);
    }

    // The rows for an expanded card follow 0.8 / zoom held between 1 and 1.4, which enlarges the
    // controls as the canvas is zoomed out. Zoom 0.64 gives 0.8 / 0.64 = 1.25; zoom 2 gives 0.4,
    // raised to 1; zoom 0.5 gives 1.6, lowered to 1.4. A collapsed card keeps 1 whatever the zoom.
    void interfaceScale_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("scale");
        QTest::newRow("collapsed ignores zoom") << false << 0.3 << 1.0;
        QTest::newRow("collapsed at zoom 2") << false << 2.0 << 1.0;
        QTest::newRow("zoom 1 clamps up to 1") << true << 1.0 << 1.0;
        QTest::newRow("zoom 2") << true << 2.0 << 1.0;
        QTest::newRow("zoom 0.8") << true << 0.8 << 1.0;
        QTest::newRow("zoom 0.7") << true << 0.7 << 0.8 / 0.7;
        QTest::newRow("zoom 0.64") << true << 0.64 << 1.25;
        QTest::newRow("zoom 0.5 clamps to 1.4") << true << 0.5 << 1.4;
        QTest::newRow("zoom just above 0.01") << true << 0.011 << 1.4;
        // From here on come the zooms that a plain division cannot serve. Zero would divide by
        // zero, a negative zoom would give a negative scale that clamps to 1 instead of 1.4, and
        // NaN compares false with everything, so it can slip through a clamp. The result has to be
        // the largest scale, 1.4, in each case.
        QTest::newRow("zoom 0.01") << true << 0.01 << 1.4;
        QTest::newRow("zoom 0") << true << 0.0 << 1.4;
        QTest::newRow("negative zoom") << true << -1.0 << 1.4;
        QTest::newRow("NaN zoom") << true << std::nan("") << 1.4;
    }
    void interfaceScale()
    {
        QFETCH(bool, expanded);
        QFETCH(double, zoom);
        QFETCH(double, scale);
        QCOMPARE(tovan::CanvasNodeCardPresentation::interfaceScale(expanded, zoom), scale);
    }

    // A question names its source by id, and the title and availability are looked up in the list
    // of loaded sources. Id 499 is in no entry, so a question can have a source and still get no
    // title; that row must give the same answer as having no source at all.
    void sourceOfAQuestion_data()
    {
        QTest::addColumn<int>("sourceOfQuestion"); // 0: none
        QTest::addColumn<QString>("title");         // empty: no title
        QTest::addColumn<bool>("available");
        QTest::newRow("no source") << 0 << QString() << false;
        QTest::newRow("loaded and available") << 401 << QStringLiteral("Optics") << true;
        QTest::newRow("loaded, not available") << 402 << QStringLiteral("Waves") << false;
        QTest::newRow("not loaded") << 499 << QString() << false;
    }
    void sourceOfAQuestion()
    {
        QFETCH(int, sourceOfQuestion);
        QFETCH(QString, title);
        QFETCH(bool, available);
        using namespace tovan;
        using namespace tovan::canvasnodecardpresentation_test;
        CanvasQuestion q = presentationQuestion();
        if (sourceOfQuestion)
            q.sourceId = test::uuidN(sourceOfQuestion);
        // Makes two default-constructed entries. The second one never has its available flag set,
        // so the row for 402 also relies on that flag being false by default.
        QList<CanvasSourceSummary> sources(2);
        sources[0].id = test::uuidN(401);
        sources[0].title = QStringLiteral("Optics");
        sources[0].available = true;
        sources[1].id = test::uuidN(402);
        sources[1].title = QStringLiteral("Waves");
        const tovan::CanvasNodeCardPresentation::SourceInfo info = tovan::CanvasNodeCardPresentation::source(q, sources);
        // The table writes "no title" as an empty string, but the function must return an empty
        // optional. Both branches convert to std::optional<QString>, so an engaged but empty title
        // would fail here.
        QCOMPARE(info.title, title.isEmpty() ? std::nullopt : std::optional(title));
        QCOMPARE(info.available, available);
    }

    // The two sizes are pinned twice: as literal numbers and against the constants of
    // CanvasLayoutAlgorithm. If only one side changes, the cards no longer fill the boxes that the
    // layout reserves for them, and this test fails.
    void formSizes()
    {
        using tovan::CanvasNodeCardPresentation;
        QCOMPARE(CanvasNodeCardPresentation::size(false), QSizeF(335, 130));
        QCOMPARE(CanvasNodeCardPresentation::size(true), QSizeF(1200, 710));
        // The canvas layout places exactly these boxes.
        QCOMPARE(CanvasNodeCardPresentation::size(false),
                 QSizeF(tovan::CanvasLayoutAlgorithm::cardWidth, tovan::CanvasLayoutAlgorithm::cardHeight));
        QCOMPARE(CanvasNodeCardPresentation::size(true), QSizeF(tovan::CanvasLayoutAlgorithm::focusedCardWidth,
                                                               tovan::CanvasLayoutAlgorithm::focusedCardHeight));
    }

    // The meaning of the text column depends on the kind. For a text badge it is the word to draw,
    // such as "stale"; for a symbol badge it is the name of the symbol, such as "checkmark".
    // Streaming draws an orb instead, so its font size is 0 and its measures are checked in
    // statusBadgeColours.
    void statusBadge_data()
    {
        QTest::addColumn<tovan::CanvasAnswerStatus>("status");
        // Kind and design travel through the table as int, and the checks cast the badge's enum
        // values in the same way. A mismatch is then reported with its two numbers.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("design");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("spoken");
        using K = tovan::CanvasCardStatusKind;
        using D = tovan::FontDesign;
        QTest::newRow("pending") << tovan::CanvasAnswerStatus::pending << int(K::text) << "pending" << 9.5
                                 << int(D::monospaced) << "" << "";
        QTest::newRow("streaming") << tovan::CanvasAnswerStatus::streaming << int(K::orb) << "" << 0.0 << int(D::system)
                                   << "" << "Answering";
        QTest::newRow("ready") << tovan::CanvasAnswerStatus::ready << int(K::symbol) << "checkmark" << 10.5
                               << int(D::system) << "Answered" << "";
        QTest::newRow("stale") << tovan::CanvasAnswerStatus::stale << int(K::text) << "stale" << 10.5 << int(D::serif)
                               << "Answer is stale" << "";
        QTest::newRow("error") << tovan::CanvasAnswerStatus::error << int(K::symbol) << "exclamationmark.triangle"
                               << 10.0 << int(D::system) << "Answer failed" << "";
    }
    void statusBadge()
    {
        QFETCH(tovan::CanvasAnswerStatus, status);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(double, fontSize);
        QFETCH(int, design);
        QFETCH(QString, toolTip);
        QFETCH(QString, spoken);
        const tovan::CanvasCardStatusBadge badge = tovan::CanvasNodeCardPresentation::statusBadge(status);
        QCOMPARE(int(badge.kind), kind);
        QCOMPARE(badge.text, text);
        QCOMPARE(badge.fontSize, fontSize);
        QCOMPARE(int(badge.design), design);
        QCOMPARE(badge.toolTip, toolTip);
        QCOMPARE(badge.spokenLabel, spoken);
    }

    void statusBadgeColours()
    {
        using tovan::CanvasAnswerStatus;
        using tovan::CanvasNodeCardPresentation;
        using tovan::ColorScheme;
        using tovan::SemanticColor;
        using tovan::TovanPalette;
        // Asks for the colour through the badge together with a scheme, because the same status
        // may resolve differently in light and dark: ready is plain black in light and the
        // palette's label colour in dark.
        const auto colour = [](CanvasAnswerStatus s, ColorScheme scheme) {
            return CanvasNodeCardPresentation::statusBadge(s).colorIn(scheme);
        };
        QCOMPARE(colour(CanvasAnswerStatus::pending, ColorScheme::light),
                 TovanPalette::color(SemanticColor::tertiaryLabel, ColorScheme::light));
        QCOMPARE(colour(CanvasAnswerStatus::stale, ColorScheme::dark),
                 TovanPalette::color(SemanticColor::secondaryLabel, ColorScheme::dark));
        QCOMPARE(colour(CanvasAnswerStatus::error, ColorScheme::light),
                 TovanPalette::color(SemanticColor::red, ColorScheme::light));
        QCOMPARE(colour(CanvasAnswerStatus::ready, ColorScheme::light), QColor(Qt::black));
        // Black would vanish on the dark card.
        QCOMPARE(colour(CanvasAnswerStatus::ready, ColorScheme::dark),
                 TovanPalette::color(SemanticColor::label, ColorScheme::dark));
        const auto orb = CanvasNodeCardPresentation::statusBadge(CanvasAnswerStatus::streaming);
        // An orb has no text or font to size it, so its diameter and speed are fields of their own
        // on the badge.
        QCOMPARE(orb.orbDiameter, 18.0);
        QCOMPARE(orb.orbSpeed, 1.5);
    }

    // Selecting a card changes both the strength and the width of its border. Without an edge the
    // opacity goes from 0.14 to 0.28, with one from 0.42 to 0.72, and the width goes from 1.2 to
    // 1.8 in both cases. Follow-up and tangent differ in colour only.
    void collapsedBorder_data()
    {
        QTest::addColumn<std::optional<tovan::CanvasEdgeType>>("edge");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("width");
        QTest::newRow("root") << std::optional<tovan::CanvasEdgeType>() << false << 0.14 << 1.2;
        QTest::newRow("root selected") << std::optional<tovan::CanvasEdgeType>() << true << 0.28 << 1.8;
        QTest::newRow("follow-up") << std::optional(tovan::CanvasEdgeType::followup) << false << 0.42 << 1.2;
        QTest::newRow("follow-up selected") << std::optional(tovan::CanvasEdgeType::followup) << true << 0.72 << 1.8;
        QTest::newRow("tangent") << std::optional(tovan::CanvasEdgeType::tangent) << false << 0.42 << 1.2;
        QTest::newRow("tangent selected") << std::optional(tovan::CanvasEdgeType::tangent) << true << 0.72 << 1.8;
    }
    void collapsedBorder()
    {
        QFETCH(std::optional<tovan::CanvasEdgeType>, edge);
        QFETCH(bool, selected);
        QFETCH(double, opacity);
        QFETCH(double, width);
        using tovan::ColorScheme;
        using tovan::TovanPalette;
        // Both schemes are tried because the base colour comes from two places. With an edge it is
        // the badge's colour, which takes no scheme and so is the same in light and dark; a root
        // card uses secondaryLabel, which the palette resolves for each scheme.
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const tovan::CanvasCardStroke stroke =
                tovan::CanvasNodeCardPresentation::collapsedBorder(edge, selected, scheme);
            const QColor base = edge ? tovan::QuestionRelationshipBadge::color(edge)
                                     : TovanPalette::color(tovan::SemanticColor::secondaryLabel, scheme);
            QCOMPARE(stroke.color, TovanPalette::withAlphaScaled(base, opacity));
            QCOMPARE(stroke.width, width);
        }
    }

    void shadowsAndExpandedBorder()
    {
        using tovan::CanvasNodeCardPresentation;
        // The shadow values need their extra parentheses. The preprocessor does not treat braces
        // as grouping, so without them the commas inside the initialiser would split it into
        // several arguments of QCOMPARE.
        QCOMPARE(CanvasNodeCardPresentation::collapsedShadow(false), (tovan::CanvasCardShadow{0.035, 4, {0, 2}}));
        QCOMPARE(CanvasNodeCardPresentation::collapsedShadow(true), (tovan::CanvasCardShadow{0.09, 10, {0, 2}}));
        QCOMPARE(CanvasNodeCardPresentation::expandedShadow(), (tovan::CanvasCardShadow{0.12, 22, {0, 8}}));
        const auto border = CanvasNodeCardPresentation::expandedBorder(tovan::ColorScheme::light);
        QCOMPARE(border.width, 1.0);
        QCOMPARE(border.color, tovan::TovanPalette::withAlphaScaled(
                                   tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::light), 0.12));
    }

    // Builds the content up step by step, so that each pill can be traced to the data that brings
    // it in. The order must stay gap, source, citation, image, however many of them are present:
    // the citation pill is second while there is no source and moves to third once there is one.
    void pillsAppearOnlyUnderTheirConditions()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        using tovan::CanvasCardPillKind;
        tovan::CanvasNodeCardContent content;
        content.question = presentationQuestion();
        QVERIFY(tovan::CanvasNodeCardPresentation::pills(content).isEmpty());

        content.gapContext = tovan::CanvasQuestionGapContext{};
        content.gapContext->principleTitle = QStringLiteral("Scattering");
        // A title alone is not enough for a source pill. The question needs a sourceId as well,
        // which is set further down, and only then does the count go from 2 to 4, together with
        // the image from the anchor.
        content.sourceTitle = QStringLiteral("Optics"); // no sourceId yet: no source pill
        content.citations = {presentationCitation(1, 400, 3, "q")};
        QList<tovan::CanvasCardPill> pills = tovan::CanvasNodeCardPresentation::pills(content);
        QCOMPARE(pills.size(), 2);
        QCOMPARE(pills[0].kind, CanvasCardPillKind::gap);
        QCOMPARE(pills[1].kind, CanvasCardPillKind::citation);

        content.question.sourceId = tovan::test::uuidN(400);
        tovan::CanvasSourceAnchor anchor;
        anchor.attachments = QList<tovan::CanvasQuestionAttachment>{presentationAttachment("a", "image/png")};
        content.question.sourceAnchor = anchor;
        pills = tovan::CanvasNodeCardPresentation::pills(content);
        QCOMPARE(pills.size(), 4);
        QCOMPARE(pills[0].kind, CanvasCardPillKind::gap);
        QCOMPARE(pills[1].kind, CanvasCardPillKind::source);
        QCOMPARE(pills[2].kind, CanvasCardPillKind::citation);
        QCOMPARE(pills[3].kind, CanvasCardPillKind::image);
        QCOMPARE(pills[0].label, QStringLiteral("gap · Scattering"));
        // A pill may carry a longer spoken label beside the short one it draws: "gap · Scattering"
        // is read as "Exploring learning gap: Scattering". The image pill leaves its spoken label
        // empty, and its drawn text "1 image" is complete as it stands.
        QCOMPARE(pills[0].spokenLabel, QStringLiteral("Exploring learning gap: Scattering"));
        QCOMPARE(pills[1].spokenLabel, QStringLiteral("Question source: Optics"));
        QCOMPARE(pills[2].spokenLabel, QStringLiteral("1 saved answer citation"));
        QCOMPARE(pills[3].label, QStringLiteral("1 image"));
        QVERIFY(pills[3].spokenLabel.isEmpty());
    }

    // Fills in everything at once, so that all four pills exist and pillOf finds each of them; the
    // checks read through its pointers without testing for null. A change that drops one of the
    // conditions from this content has to drop the matching block of checks too.
    void pillLooks()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        using tovan::CanvasCardPillKind;
        tovan::CanvasNodeCardContent content;
        content.question = presentationQuestion();
        content.question.sourceId = tovan::test::uuidN(400);
        content.sourceTitle = QStringLiteral("Optics");
        content.sourceAvailable = true;
        // An engaged but empty gap context is enough to bring in the gap pill; the principle's
        // title matters only for the label, which is not checked here.
        content.gapContext = tovan::CanvasQuestionGapContext{};
        content.citations = {presentationCitation(1, 400, std::nullopt, "q"), presentationCitation(2, 400, 2, "r")};
        tovan::CanvasSourceAnchor anchor;
        anchor.attachments = QList<tovan::CanvasQuestionAttachment>{presentationAttachment("a", "image/png"),
                                                                     presentationAttachment("b", "image/jpeg")};
        content.question.sourceAnchor = anchor;
        const QList<tovan::CanvasCardPill> pills = tovan::CanvasNodeCardPresentation::pills(content);

        const auto* gap = pillOf(pills, CanvasCardPillKind::gap);
        QCOMPARE(gap->fixedColor, std::optional(rgb(0.1, 0.39, 0.24)));
        // An empty dotOpacity means that the pill has no dot. An opacity of 1.0, as on the source
        // and citation pills, means a full one. CanvasCardPillRow makes room for a dot according
        // to this same field.
        QCOMPARE(gap->dotOpacity, std::optional<double>());
        QCOMPARE(gap->maximumLabelWidth, std::optional(150.0));
        // The layout priorities run 3, 2, 1, 0 from gap to image, the same way as the order of the
        // pills. CanvasCardPillRow::arrange uses them to decide who gives way in a narrow row, so
        // the image pill goes before the gap pill does.
        QCOMPARE(gap->layoutPriority, 3);
        QCOMPARE(gap->fillOpacity, 0.045);
        QCOMPARE(gap->strokeOpacity, 0.3);

        const auto* source = pillOf(pills, CanvasCardPillKind::source);
        QCOMPARE(source->fixedColor, std::optional(rgb(0.07, 0.48, 0.23)));
        QCOMPARE(source->dotOpacity, std::optional(1.0));
        QCOMPARE(source->maximumLabelWidth, std::optional(160.0));
        QCOMPARE(source->textOpacity, 1.0);
        QCOMPARE(source->struckThrough, false);
        QCOMPARE(source->layoutPriority, 2);

        const auto* citation = pillOf(pills, CanvasCardPillKind::citation);
        QCOMPARE(citation->label, QStringLiteral("2 citations"));
        QCOMPARE(citation->fixedColor, std::optional(rgb(0.7, 0.34, 0.08)));
        QCOMPARE(citation->dotOpacity, std::optional(1.0));
        // Counts have no maximum width because they are not meant to be shortened, while the gap
        // and source titles are held to 150 and 160 at first.
        QCOMPARE(citation->maximumLabelWidth, std::optional<double>());
        QCOMPARE(citation->layoutPriority, 1);
        QCOMPARE(citation->spokenLabel, QStringLiteral("2 saved answer citations"));

        const auto* image = pillOf(pills, CanvasCardPillKind::image);
        QCOMPARE(image->label, QStringLiteral("2 images"));
        // Without a fixed colour the pill follows the scheme, so colorIn has to be asked for the
        // actual one. Here that is the palette's secondaryLabel in dark.
        QCOMPARE(image->fixedColor, std::optional<QColor>());
        QCOMPARE(image->colorIn(tovan::ColorScheme::dark),
                 tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel, tovan::ColorScheme::dark));
        QCOMPARE(image->fillOpacity, 0.055);
        QCOMPARE(image->strokeOpacity, 0.16);
        QCOMPARE(image->layoutPriority, 0);
    }

    // A source that is no longer available keeps its pill, but loses its green. It falls back to
    // the scheme's secondaryLabel, its dot fades from 1.0 to 0.55, its text from 1.0 to 0.62, and
    // the title is struck through.
    void unavailableSourcePill()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        tovan::CanvasNodeCardContent content;
        content.question = presentationQuestion();
        content.question.sourceId = tovan::test::uuidN(400);
        content.sourceTitle = QStringLiteral("Removed deck");
        content.sourceAvailable = false;
        const auto pills = tovan::CanvasNodeCardPresentation::pills(content);
        QCOMPARE(pills.size(), 1);
        QCOMPARE(pills[0].fixedColor, std::optional<QColor>());
        QCOMPARE(pills[0].dotOpacity, std::optional(0.55));
        QCOMPARE(pills[0].textOpacity, 0.62);
        QCOMPARE(pills[0].struckThrough, true);
        QCOMPARE(pills[0].colorIn(tovan::ColorScheme::light),
                 tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel, tovan::ColorScheme::light));
    }

    // The singular is used for 1 and the plural for 2 and 12. Both word forms are passed in by the
    // caller, so the function does not have to build a plural itself.
    void countLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("citations");
        QTest::addColumn<QString>("images");
        QTest::newRow("one") << 1 << "1 citation" << "1 image";
        QTest::newRow("two") << 2 << "2 citations" << "2 images";
        QTest::newRow("twelve") << 12 << "12 citations" << "12 images";
    }
    void countLabels()
    {
        QFETCH(int, count);
        QFETCH(QString, citations);
        QFETCH(QString, images);
        using tovan::CanvasNodeCardPresentation;
        QCOMPARE(CanvasNodeCardPresentation::countLabel(count, "citation", "citations"), citations);
        QCOMPARE(CanvasNodeCardPresentation::countLabel(count, "image", "images"), images);
    }

    void imageAttachmentCount()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        using tovan::CanvasNodeCardPresentation;
        tovan::CanvasQuestion q = presentationQuestion();
        QCOMPARE(CanvasNodeCardPresentation::imageAttachmentCount(q), 0);
        // An anchor that is present but has no attachments must count 0, just as no anchor does.
        q.sourceAnchor = tovan::CanvasSourceAnchor{};
        QCOMPARE(CanvasNodeCardPresentation::imageAttachmentCount(q), 0);
        // Two of the four count: image/png and image/webp. The last one has "image/" in the middle
        // of its type, so a search anywhere in the string would wrongly give 3; the type has to
        // begin with it.
        q.sourceAnchor->attachments = QList<tovan::CanvasQuestionAttachment>{
            presentationAttachment("a", "image/png"), presentationAttachment("b", "application/pdf"),
            presentationAttachment("c", "image/webp"), presentationAttachment("d", "text/image/x")};
        QCOMPARE(CanvasNodeCardPresentation::imageAttachmentCount(q), 2);
    }

    void sourcePillLabel()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        using tovan::CanvasNodeCardPresentation;
        tovan::CanvasQuestion q = presentationQuestion();
        QCOMPARE(CanvasNodeCardPresentation::sourcePillLabel("Optics", q, {}), QStringLiteral("Optics"));
        // A quote in the anchor brings its page with it, and the label gains two spaces, a middle
        // dot, two spaces and the page. Without a page, as in the check before, the label is the
        // bare title.
        q.sourceAnchor = tovan::test::passageAnchor(12, QStringLiteral("light bends"));
        QCOMPARE(CanvasNodeCardPresentation::sourcePillLabel("Optics", q, {}), QString::fromUtf8("Optics  ·  p. 12"));
        // No anchor quote: the page of the first usable citation of the question's source.
        q.sourceAnchor = std::nullopt;
        q.sourceId = tovan::test::uuidN(400);
        // Only the third citation can supply the page. The first belongs to source 401 and not to
        // the question's 400, and the second has a quote of blanks only, so their pages 3 and 7
        // are passed over and the label ends in "p. 9".
        const QList<tovan::CanvasCitation> citations{presentationCitation(1, 401, 3, "other source"),
                                                     presentationCitation(2, 400, 7, "  "),
                                                     presentationCitation(3, 400, 9, "used")};
        QCOMPARE(CanvasNodeCardPresentation::sourcePillLabel("Optics", q, citations),
                 QString::fromUtf8("Optics  ·  p. 9"));
    }

    // The rows carry only a number, which selects a case in the switch of sourceContext. The bound
    // here and the cases there belong together: a new case runs only once the bound is raised.
    void sourceContext_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(QByteArray::number(i)) << i;
    }
    // Checks where a question's page, section and quote come from, in order of preference: the
    // anchor if its quote has text, then the first citation that is available, belongs to the
    // question's source and has a quote, and last the anchor's page and section without a quote.
    // Expected starts out empty, so a case that leaves it alone expects nothing to be found.
    void sourceContext()
    {
        using namespace tovan::canvasnodecardpresentation_test;
        QFETCH(int, row);
        tovan::CanvasQuestion q = presentationQuestion();
        QList<tovan::CanvasCitation> citations;
        tovan::QuestionSourceContext expected;
        switch (row) {
        case 0: // nothing at all
            break;
        case 1: // the anchor's quote comes back trimmed, with its page and section
            q.sourceAnchor = tovan::test::passageAnchor(4, QStringLiteral("  bent light \n"));
            q.sourceAnchor->sectionLabel = QStringLiteral("Ch. 1");
            // This citation would qualify on its own, as its source matches and its quote has
            // text. It is here to show that the anchor's quote comes first: the page must be 4 and
            // not 8.
            citations = {presentationCitation(1, 400, 8, "cited")};
            q.sourceId = tovan::test::uuidN(400);
            expected = {4, QStringLiteral("Ch. 1"), QStringLiteral("bent light")};
            break;
        case 2: // a blank anchor quote and no source id: the anchor's place, no quote
            q.sourceAnchor = tovan::test::passageAnchor(4, QStringLiteral(" \n "));
            citations = {presentationCitation(1, 400, 8, "cited")};
            expected = {4, std::nullopt, std::nullopt};
            break;
        case 3: // the first qualifying citation wins, its quote as saved
            q.sourceId = tovan::test::uuidN(400);
            // The first citation matches the source but is unavailable, so the second one wins
            // over the equally valid third. Its quote keeps the blanks around it, unlike the
            // anchor's quote in case 1, which is trimmed.
            citations = {presentationCitation(1, 400, 1, "gone", false), presentationCitation(2, 400, 2, " kept "),
                         presentationCitation(3, 400, 3, "later")};
            expected = {2, QStringLiteral("Ch. 2"), QStringLiteral(" kept ")};
            break;
        case 4: // no citation qualifies and no anchor: nothing
            q.sourceId = tovan::test::uuidN(400);
            citations = {presentationCitation(1, 401, 1, "other"), presentationCitation(2, 400, 2, "   ")};
            break;
        case 5: // no citation qualifies: the anchor's place
            q.sourceId = tovan::test::uuidN(400);
            q.sourceAnchor = tovan::test::passageAnchor(6, QString());
            citations = {presentationCitation(1, 400, 1, "gone", false)};
            expected = {6, std::nullopt, std::nullopt};
            break;
        }
        QCOMPARE(tovan::resolveQuestionSourceContext(q, citations), expected);
    }

    // Which text the card shows depends on status, lens and what has been streamed. Streamed text
    // wins while the answer is streaming, and also after an error or for a stale answer; a ready
    // answer ignores it. The simpler lens reads only the simpler text and does not fall back to
    // the saved answer. Text made up of blanks counts as absent, but text that is shown keeps its
    // surrounding whitespace.
    void displayedAnswerText_data()
    {
        QTest::addColumn<tovan::CanvasAnswerStatus>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("simpler");
        QTest::addColumn<QString>("streamed");
        QTest::addColumn<tovan::QuestionAnswerLens>("lens");
        QTest::addColumn<QString>("expected");
        using S = tovan::CanvasAnswerStatus;
        using L = tovan::QuestionAnswerLens;
        // "~" stands for an absent value.
        QTest::newRow("saved answer") << S::ready << "Saved" << "~" << "~" << L::answer << "Saved";
        QTest::newRow("ready ignores streamed") << S::ready << "Saved" << "~" << "Streamed" << L::answer << "Saved";
        QTest::newRow("streaming shows streamed") << S::streaming << "Old" << "~" << "Partial" << L::answer << "Partial";
        QTest::newRow("streaming, nothing yet") << S::streaming << "Old" << "~" << "" << L::answer << "Old";
        QTest::newRow("failed, text kept from a cut stream") << S::error << "~" << "~" << "Partial" << L::answer << "Partial";
        QTest::newRow("stale, text kept from a cut stream") << S::stale << "Old" << "~" << "Partial" << L::answer << "Partial";
        QTest::newRow("blank answer") << S::ready << " \n " << "~" << "~" << L::answer << "~";
        QTest::newRow("not trimmed") << S::ready << " Saved\n" << "~" << "~" << L::answer << " Saved\n";
        QTest::newRow("simpler") << S::ready << "Saved" << "Easy" << "~" << L::simpler << "Easy";
        QTest::newRow("no simpler yet") << S::ready << "Saved" << "~" << "~" << L::simpler << "~";
        QTest::newRow("blank simpler") << S::ready << "Saved" << "  " << "~" << L::simpler << "~";
    }
    void displayedAnswerText()
    {
        QFETCH(tovan::CanvasAnswerStatus, status);
        QFETCH(QString, answer);
        QFETCH(QString, simpler);
        QFETCH(QString, streamed);
        QFETCH(tovan::QuestionAnswerLens, lens);
        QFETCH(QString, expected);
        // Turns the table's strings into optionals. It is applied to the expected value too, so
        // "~" in the last column means that the function must return an empty optional, which is
        // different from returning an empty string.
        const auto opt = [](const QString& s) { return s == QLatin1String("~") ? std::nullopt : std::optional(s); };
        tovan::CanvasQuestion q = tovan::canvasnodecardpresentation_test::presentationQuestion();
        q.answerStatus = status;
        q.answerText = opt(answer);
        q.simplerAnswerText = opt(simpler);
        QCOMPARE(tovan::CanvasNodeCardPresentation::displayedAnswerText(q, opt(streamed), lens), opt(expected));
    }

    void accessibleLabel()
    {
        tovan::CanvasQuestion q = tovan::canvasnodecardpresentation_test::presentationQuestion();
        q.questionText = QStringLiteral("Why is the sky blue?");
        QCOMPARE(tovan::CanvasNodeCardPresentation::accessibleLabel(q), QStringLiteral("Question: Why is the sky blue?"));
    }

    // --- the pill row

    void pillRowKeepsIdealWidthsWhenThereIsRoom()
    {
        using tovan::CanvasCardPillRow;
        tovan::CanvasCardPill a;
        a.label = QStringLiteral("2 citations");
        a.dotOpacity = 1.0;
        tovan::CanvasCardPill b;
        b.label = QStringLiteral("1 image");
        const QFont font = CanvasCardPillRow::font();
        // The arguments are the pills, the number of children, the width of the row and the font.
        // With 307 there is room for both pills and for the child count, so nothing is shortened
        // and each width can be checked exactly.
        const auto layout = CanvasCardPillRow::arrange({a, b}, 3, 307, font);
        QCOMPARE(layout.pills.size(), 2);
        QCOMPARE(layout.pills[0].shownLabel, a.label);
        QCOMPARE(layout.pills[1].shownLabel, b.label);
        QCOMPARE(layout.pills[0].rect.left(), 0.0);
        QCOMPARE(layout.pills[0].rect.height(), 21.0);
        // A dot costs 10 of width: 8 + 4 + 6 + label + 8 makes the label plus 26, while the pill
        // without a dot, checked below, is the label plus 16.
        QCOMPARE(layout.pills[0].rect.width(), 8 + 4 + 6 + CanvasCardPillRow::idealLabelWidth(a, font) + 8);
        QVERIFY(layout.pills[0].dot.has_value());
        QVERIFY(!layout.pills[1].dot.has_value());
        // Neighbouring pills stand 6 apart. The pills are placed from the left edge, while the
        // child count is set against the right edge, with its text 5 after its symbol.
        QCOMPARE(layout.pills[1].rect.left(), layout.pills[0].rect.right() + 6);
        QCOMPARE(layout.pills[1].rect.width(), 16 + CanvasCardPillRow::idealLabelWidth(b, font));
        QVERIFY(layout.childCount.has_value());
        QCOMPARE(layout.childCount->text, QStringLiteral("3"));
        QCOMPARE(layout.childCount->rect.right(), 307.0);
        QCOMPARE(layout.childCount->textRect.left(), layout.childCount->symbolRect.right() + 5);
    }

    void pillRowWithoutChildren()
    {
        // With no children there is no count at all, not a count of 0. Other tests read childCount
        // without asking first and may do so only because they pass at least one child.
        const auto layout = tovan::CanvasCardPillRow::arrange({}, 0, 307, tovan::CanvasCardPillRow::font());
        QVERIFY(layout.pills.isEmpty());
        QVERIFY(!layout.childCount.has_value());
    }

    // A pill gives way at its maximum width first; room the row has left over goes back to it, so
    // its label is cut (in the middle) only where the row has no room for it.
    void pillLabelTakesTheRoomTheRowHas_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("citations");
        QTest::addColumn<double>("rowWidth");
        QTest::addColumn<bool>("whole");
        const QString primer = QString::fromUtf8("Cell Biology Primer  ·  p. 2");
        QTest::newRow("past its maximum, alone in the card's row: whole")
            << primer << 160.0 << 0 << false << 307.0 << true;
        QTest::newRow("past its maximum beside the citations, room left: whole")
            << primer << 160.0 << 0 << true << 307.0 << true;
        QTest::newRow("beside the citations and the children, no room: cut")
            << primer << 160.0 << 1 << true << 307.0 << false;
        QTest::newRow("longer than the whole row: cut to the row")
            << QStringLiteral("gap · Conservation of angular momentum in rigid bodies") << 150.0 << 0 << false << 307.0 << false;
        QTest::newRow("source with page, longer than the row")
            << QString::fromUtf8("Feynman Lectures on Physics, Volume I, mainly mechanics  ·  p. 212") << 160.0 << 0 << false
            << 307.0 << false;
    }
    void pillLabelTakesTheRoomTheRowHas()
    {
        QFETCH(QString, label);
        QFETCH(double, maximum);
        QFETCH(int, children);
        QFETCH(bool, citations);
        QFETCH(double, rowWidth);
        QFETCH(bool, whole);
        using tovan::CanvasCardPillRow;
        const tovan::CanvasCardPill pill = tovan::canvasnodecardpresentation_test::pill(
            tovan::CanvasCardPillKind::source, label, 2, maximum, 1.0);
        const QFont font = CanvasCardPillRow::font();
        // A precondition of the table: each label must be wider than its maximum when measured in
        // full, so that the ideal width is the maximum itself. A label short enough to fit would
        // fail here, before the sharing of leftover room is tested.
        QCOMPARE(CanvasCardPillRow::idealLabelWidth(pill, font), maximum);
        QList<tovan::CanvasCardPill> pills{pill};
        if (citations)
            pills << tovan::canvasnodecardpresentation_test::pill(tovan::CanvasCardPillKind::citation,
                                                                 QStringLiteral("2 citations"), 1, std::nullopt, 1.0);
        const auto layout = CanvasCardPillRow::arrange(pills, children, rowWidth, font);
        QCOMPARE(layout.pills.size(), pills.size());
        const QString shown = layout.pills[0].shownLabel;
        QCOMPARE(shown == label, whole);
        // Nothing leaves the row.
        const double end = layout.childCount ? layout.childCount->rect.left() - 6 : rowWidth;
        QVERIFY(layout.pills.last().rect.right() <= end + 0.01);
        if (whole)
            return;
        // Takes the shown label apart at the ellipsis (U+2026). For "Cell…p. 2" the cut is at 4,
        // and the original has to start with "Cell" and end with "p. 2". This keeps the end of the
        // label, where the page number stands.
        const qsizetype cut = shown.indexOf(QChar(0x2026));
        QVERIFY2(cut > 0 && cut < shown.size() - 1, qPrintable(shown)); // text on both sides: cut in the middle
        QVERIFY(label.startsWith(shown.left(cut)));
        QVERIFY(label.endsWith(shown.mid(cut + 1)));
        // The shortened text, ellipsis included, has to fit the rectangle it is drawn in. Half a
        // unit of tolerance allows for differences in measuring text.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(shown) <= layout.pills[0].labelRect.width() + 0.5);
    }

    // Offers far more than the row can hold. The gap pill takes 16 + 150 = 166 of the 307, and
    // after the space of 6 there is 135 left, from which the child count still has to come. The
    // source pill would need 26 + 160 = 186, so it is cut, and the two counts after it find no
    // room.
    void shortRowGivesRoomByPriority()
    {
        using tovan::CanvasCardPillRow;
        const QFont font = CanvasCardPillRow::font();
        tovan::CanvasCardPill gap;
        gap.kind = tovan::CanvasCardPillKind::gap;
        gap.label = QStringLiteral("gap · Conservation of angular momentum");
        gap.maximumLabelWidth = 150;
        gap.layoutPriority = 3;
        const tovan::CanvasCardPill source = tovan::canvasnodecardpresentation_test::pill(
            tovan::CanvasCardPillKind::source, QStringLiteral("Feynman Lectures on Physics, Volume I"), 2, 160, 1.0);
        const tovan::CanvasCardPill citation = tovan::canvasnodecardpresentation_test::pill(
            tovan::CanvasCardPillKind::citation, QStringLiteral("12 citations"), 1, std::nullopt, 1.0);
        tovan::CanvasCardPill image;
        image.kind = tovan::CanvasCardPillKind::image;
        image.label = QStringLiteral("3 images");
        const QList<tovan::CanvasCardPill> pills{gap, source, citation, image};
        const double width = 307;
        const auto layout = CanvasCardPillRow::arrange(pills, 4, width, font);

        // Nothing leaves the row, and the row keeps its order.
        for (const auto& placed : layout.pills)
            QVERIFY(placed.rect.right() <= layout.childCount->rect.left() - 6 + 0.01);
        // The index is the pill's position in the list that was passed in. Strictly rising indexes
        // show that pills may be dropped, but are neither reordered nor repeated.
        for (qsizetype i = 1; i < layout.pills.size(); ++i)
            QVERIFY(layout.pills[i].index > layout.pills[i - 1].index);
        // The gap pill (highest priority) keeps its full width; lower ones give way first.
        QCOMPARE(layout.pills[0].index, 0);
        QCOMPARE(layout.pills[0].rect.width(), 16 + 150.0);
        QVERIFY(layout.pills.size() < 4);
        // With the first index 0, the last one 1 and the indexes rising, exactly the gap and
        // source pills are left.
        QCOMPARE(layout.pills.last().index, 1); // the source pill, cut to what is left
        QVERIFY(layout.pills.last().shownLabel.contains(QChar(0x2026)));
    }

    // A count reads nothing when cut ("2 ci…ions"): it shows whole, the titles before it giving way
    // down to half their width, or not at all.
    void countPillIsWholeOrLeftOut_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("children");
        QTest::addColumn<bool>("countShown");
        // A collapsed card's row: 335 less its margins.
        QTest::newRow("card row with a child") << 307.0 << 1 << true;
        QTest::newRow("card row with many children") << 307.0 << 128 << true;
        QTest::newRow("titles would have to go below half") << 200.0 << 1 << false;
    }
    void countPillIsWholeOrLeftOut()
    {
        QFETCH(double, width);
        QFETCH(int, children);
        QFETCH(bool, countShown);
        using tovan::CanvasCardPillRow;
        const QFont font = CanvasCardPillRow::font();
        const tovan::CanvasCardPill source = tovan::canvasnodecardpresentation_test::pill(
            tovan::CanvasCardPillKind::source, QString::fromUtf8("Cell Biology Primer  ·  p. 2"), 2, 160, 1.0);
        const tovan::CanvasCardPill citation = tovan::canvasnodecardpresentation_test::pill(
            tovan::CanvasCardPillKind::citation, QStringLiteral("2 citations"), 1, std::nullopt, 1.0);
        const auto layout = CanvasCardPillRow::arrange({source, citation}, children, width, font);

        // Looks for the citation pill by its index in the input, because it may be missing from
        // the result and its place there says nothing about which pill it is.
        const auto shown = std::find_if(layout.pills.cbegin(), layout.pills.cend(),
                                        [](const CanvasCardPillRow::PlacedPill& p) { return p.index == 1; });
        QCOMPARE(shown != layout.pills.cend(), countShown);
        if (shown != layout.pills.cend()) {
            QCOMPARE(shown->shownLabel, citation.label);
            // Comparing the label alone would not be enough: the rectangle must also be wide
            // enough to draw the text in full.
            QVERIFY(shown->labelRect.width() >= CanvasCardPillRow::idealLabelWidth(citation, font));
        }
        // The source stays, cut in the middle, never below half its width; nothing leaves the row.
        QCOMPARE(layout.pills.first().index, 0);
        // 80 is half of the source pill's maximum of 160. This holds in each row of the table,
        // also where the count is left out and the title could have been squeezed further to fit
        // it in.
        QVERIFY(layout.pills.first().labelRect.width() >= 80 - 0.01);
        for (const auto& placed : layout.pills)
            QVERIFY(placed.rect.right() <= layout.childCount->rect.left() - 6 + 0.01);
        // Checks that neighbours keep their distance of 6 even when widths have been shared out,
        // so that shrinking a pill also moves the ones after it.
        for (qsizetype i = 1; i < layout.pills.size(); ++i)
            QVERIFY(layout.pills[i].rect.left() >= layout.pills[i - 1].rect.right() + 6 - 0.01);
    }

    // A pill whose room cannot hold even a shortened label is dropped and not drawn empty. In a
    // row of 40, the padding of 16 leaves 24 for the label of the first pill, which has the higher
    // priority, and the second one goes. A row of 10 is narrower than the padding alone, so
    // nothing remains.
    void pillRowLeavesOutWhatCannotShowAnEllipsis()
    {
        using tovan::CanvasCardPillRow;
        const QFont font = CanvasCardPillRow::font();
        tovan::CanvasCardPill a;
        a.label = QStringLiteral("a long label for a narrow row");
        a.layoutPriority = 1;
        tovan::CanvasCardPill b;
        b.label = QStringLiteral("second");
        const auto layout = CanvasCardPillRow::arrange({a, b}, 0, 40, font);
        QCOMPARE(layout.pills.size(), 1);
        QCOMPARE(layout.pills[0].index, 0);
        QVERIFY(layout.pills[0].rect.right() <= 40.01);
        QVERIFY(CanvasCardPillRow::arrange({a}, 0, 10, font).pills.isEmpty());
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so the moc output has to be included at
// the end, after the full definition. Without it the meta-object is missing and the program does
// not link.
TOVAN_TEST(CanvasNodeCardPresentationTest)
#include "tst_CanvasNodeCardPresentation.moc"
