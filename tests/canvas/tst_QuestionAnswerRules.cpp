/*
 * Checks the rules that decide what a question card shows, by comparing the return values of plain
 * functions, with no widget built here. The content table feeds status, saved texts, streamed
 * text, error, lens and citation count into chooseContent, uses the returned kind to decide
 * whether statusLine is asked at all, and checks the older-context notice on its own. Further
 * tests cover claim grouping, count wording, zoom scales and the source label. QTest runs a slot
 * ending in _data first, and its rows then drive the slot of the same name.
 */
#include "TestRegistry.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/question/QuestionAnswerRules.h"

#include <QTest>

using tovan::CanvasAnswerStatus;
using tovan::QuestionAnswerLens;
using tovan::questionAnswer::ContentKind;
using tovan::questionAnswer::StatusLine;

class QuestionAnswerRules : public QObject {
    Q_OBJECT

private slots:
    // With the answer lens, citations win over text. Otherwise a streamed text that is not blank
    // goes before the saved answer while streaming, and also in error and stale. With no text
    // left, streaming and pending give thinking, while ready, stale and error give failure. The
    // simpler lens has its own rows at the end, because there a missing text and a blank one lead
    // to different kinds.
    void contentRules_data()
    {
        QTest::addColumn<CanvasAnswerStatus>("status");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("simpler");
        QTest::addColumn<std::optional<QString>>("streamed");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QuestionAnswerLens>("lens");
        QTest::addColumn<int>("citations");
        QTest::addColumn<ContentKind>("kind");
        // QTest turns a string literal streamed into a row into a QString, so this column can take
        // plain literals. The optional columns need a value of exactly their own type, hence s()
        // and none in the rows.
        QTest::addColumn<QString>("text");
        QTest::addColumn<StatusLine>("line");
        QTest::addColumn<bool>("notice");

        const std::optional<QString> none;
        // A blank string stays a present optional here, so a row can tell a text that is missing
        // (none) from one that is there but blank.
        const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        const auto A = QuestionAnswerLens::answer;
        const auto S = QuestionAnswerLens::simpler;
        // Three spaces trim to nothing, so the saved text stays on the card. The line is still
        // updating, since it depends on the streaming status and the saved answer, not on the
        // stream having words yet.
        QTest::newRow("streaming, blank stream keeps the saved answer")
            << CanvasAnswerStatus::streaming << s("Old") << none << s("   ") << none << A << 0 << ContentKind::answerText
            << "Old" << StatusLine::updating << false;
        QTest::newRow("streaming, stream text trimmed")
            << CanvasAnswerStatus::streaming << s("Old") << none << s("  New text \n") << none << A << 0
            << ContentKind::answerText << "New text" << StatusLine::updating << false;
        QTest::newRow("streaming a first answer: answering, nothing saved to update")
            << CanvasAnswerStatus::streaming << none << none << s("First words") << none << A << 0
            << ContentKind::answerText << "First words" << StatusLine::answering << false;
        // A saved answer counts only if something is left after trimming: two spaces lead to
        // answering, just as none does in the row above, while "Old" led to updating.
        QTest::newRow("streaming over a blank saved answer: answering")
            << CanvasAnswerStatus::streaming << s("  ") << none << s("First words") << none << A << 0
            << ContentKind::answerText << "First words" << StatusLine::answering << false;
        QTest::newRow("streaming, nothing yet: thinking")
            << CanvasAnswerStatus::streaming << none << none << none << none << A << 0 << ContentKind::thinking << ""
            << StatusLine::none << false;
        QTest::newRow("pending with a saved answer, no error: no status line")
            << CanvasAnswerStatus::pending << s("Saved") << none << none << none << A << 0 << ContentKind::answerText
            << "Saved" << StatusLine::none << false;
        QTest::newRow("pending with an error shows the error line")
            << CanvasAnswerStatus::pending << s("Saved") << none << none << s("Boom") << A << 0 << ContentKind::answerText
            << "Saved" << StatusLine::failed << false;
        QTest::newRow("pending, nothing: thinking")
            << CanvasAnswerStatus::pending << none << none << none << none << A << 0 << ContentKind::thinking << ""
            << StatusLine::none << false;
        // An error passed in gives the failed line even when the status is ready, so the line does
        // not hang on the error status alone.
        QTest::newRow("ready, saved answer, error line")
            << CanvasAnswerStatus::ready << s(" Answer ") << none << none << s("Boom") << A << 0
            << ContentKind::answerText << "Answer" << StatusLine::failed << false;
        QTest::newRow("ready, blank answer: failure card")
            << CanvasAnswerStatus::ready << s(" \n ") << none << none << none << A << 0 << ContentKind::failure << ""
            << StatusLine::none << false;
        QTest::newRow("stale: notice above the text")
            << CanvasAnswerStatus::stale << s("Saved") << none << none << none << A << 0 << ContentKind::answerText
            << "Saved" << StatusLine::none << true;
        QTest::newRow("stale, nothing: notice and failure card")
            << CanvasAnswerStatus::stale << none << none << none << none << A << 0 << ContentKind::failure << ""
            << StatusLine::none << true;
        QTest::newRow("error, nothing to show: failure card")
            << CanvasAnswerStatus::error << none << none << none << s("Boom") << A << 0 << ContentKind::failure << ""
            << StatusLine::none << false;
        QTest::newRow("error with a saved answer: the text and the error line")
            << CanvasAnswerStatus::error << s("Saved") << none << none << s("Boom") << A << 0 << ContentKind::answerText
            << "Saved" << StatusLine::failed << false;
        // A stream that stopped early leaves its text behind. That text is shown trimmed, and the
        // line is cut rather than failed, although an error is passed in as well.
        QTest::newRow("error, text kept from a cut stream: that text, the cut line")
            << CanvasAnswerStatus::error << none << none << s(" Kept words ") << s("Too large") << A << 0
            << ContentKind::answerText << "Kept words" << StatusLine::cut << false;
        QTest::newRow("stale, text kept from a cut stream: it goes before the saved answer")
            << CanvasAnswerStatus::stale << s("Saved") << none << s("Kept words") << s("Too large") << A << 0
            << ContentKind::answerText << "Kept words" << StatusLine::cut << true;
        QTest::newRow("error, blank kept text: failure card")
            << CanvasAnswerStatus::error << none << none << s(" ") << s("Boom") << A << 0 << ContentKind::failure << ""
            << StatusLine::none << false;
        // Outside a running or broken stream the streamed text is ignored. If ready did not drop
        // it, an old stream would hide the saved answer.
        QTest::newRow("ready with a leftover streamed text: the saved answer")
            << CanvasAnswerStatus::ready << s("Saved") << none << s("Streamed") << none << A << 0
            << ContentKind::answerText << "Saved" << StatusLine::none << false;
        // The text is empty for claims because the words come from the citations themselves,
        // through claimSegments, and not from the saved answer.
        QTest::newRow("answer lens with citations: claims replace the text")
            << CanvasAnswerStatus::ready << s("Saved") << none << none << none << A << 2 << ContentKind::claims << ""
            << StatusLine::none << false;
        QTest::newRow("claims while streaming carry the updating line")
            << CanvasAnswerStatus::streaming << s("Saved") << none << s("More") << none << A << 1 << ContentKind::claims
            << "" << StatusLine::updating << false;
        // Status, saved answer, stream and error are the same as in the row that expects the
        // failed line beside a saved answer. Only the kind differs, so it is the kind simplifying
        // that keeps the line away.
        QTest::newRow("simpler lens without simpler text: simplifying, whatever the status")
            << CanvasAnswerStatus::error << s("Saved") << none << none << s("Boom") << S << 2
            << ContentKind::simplifying << "" << StatusLine::none << false;
        QTest::newRow("simpler lens without simpler text while stale keeps the notice")
            << CanvasAnswerStatus::stale << s("Saved") << none << none << none << S << 0 << ContentKind::simplifying << ""
            << StatusLine::none << true;
        // Two citations are passed, yet the kind is simplerText: claims replace the text under the
        // answer lens only.
        QTest::newRow("simpler text trimmed with its status line")
            << CanvasAnswerStatus::ready << s("Saved") << s("  Easy  ") << none << s("Boom") << S << 2
            << ContentKind::simplerText << "Easy" << StatusLine::failed << false;
        QTest::newRow("blank simpler text, ready: failure card")
            << CanvasAnswerStatus::ready << s("Saved") << s("  ") << none << none << S << 2 << ContentKind::failure << ""
            << StatusLine::none << false;
        // A simpler text that is present but blank gives thinking while streaming and failure when
        // ready. The streamed words belong to the answer and are not used to fill this lens.
        QTest::newRow("blank simpler text, streaming: thinking")
            << CanvasAnswerStatus::streaming << s("Saved") << s("\n") << s("Streamed") << none << S << 0
            << ContentKind::thinking << "" << StatusLine::none << false;
    }

    // Rebuilds the question from one row and asks the rules in the order a card needs them:
    // content first, then the status line for that kind, then the notice. The streamed text and
    // the error are passed beside the question, not stored in it.
    void contentRules()
    {
        QFETCH(CanvasAnswerStatus, status);
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, simpler);
        QFETCH(std::optional<QString>, streamed);
        QFETCH(std::optional<QString>, error);
        QFETCH(QuestionAnswerLens, lens);
        QFETCH(int, citations);
        QFETCH(ContentKind, kind);
        QFETCH(QString, text);
        QFETCH(StatusLine, line);
        QFETCH(bool, notice);
        const tovan::CanvasQuestion q = tovan::test::questionWith(status, answer, simpler);
        QList<tovan::CanvasCitation> list;
        // The second argument picks the claim, so giving each citation its own number makes each
        // one a separate claim.
        for (int i = 0; i < citations; ++i)
            list << tovan::test::citationN(i + 1, i + 1);
        const auto choice = tovan::questionAnswer::chooseContent(q, list, streamed, lens);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.text, text);
        // statusLine does not know which kind was chosen, so its result may be used only after
        // contentHasStatusLine agrees. Calling it alone would put an error line on a failure card,
        // which the rows forbid.
        const StatusLine shown = tovan::questionAnswer::contentHasStatusLine(choice.kind)
                                     ? tovan::questionAnswer::statusLine(q, streamed, error)
                                     : StatusLine::none;
        QCOMPARE(shown, line);
        QCOMPARE(tovan::questionAnswer::showsOlderContextNotice(q), notice);
    }

    void claimsGroupAtTheirFirstCitation()
    {
        using tovan::test::citationN;
        // Claims A, B, A, C, B.
        const QList<tovan::CanvasCitation> list{citationN(1, 1), citationN(2, 2), citationN(3, 1), citationN(4, 3),
                                               citationN(5, 2)};
        // Segments come in the order in which their claims first appear, and citations keep their
        // list order inside a segment. Claims 1, 2, 1, 3, 2 therefore give three segments with the
        // list positions 0 and 2, 1 and 4, and 3.
        const auto segments = tovan::questionAnswer::claimSegments(list);
        QCOMPARE(segments.size(), 3);
        QCOMPARE(segments.at(0).text, QStringLiteral("Claim 1"));
        QCOMPARE(segments.at(0).citations, (QList<tovan::CanvasCitation>{list.at(0), list.at(2)}));
        QCOMPARE(segments.at(1).citations, (QList<tovan::CanvasCitation>{list.at(1), list.at(4)}));
        QCOMPARE(segments.at(2).citations, (QList<tovan::CanvasCitation>{list.at(3)}));
        QVERIFY(tovan::questionAnswer::claimSegments({}).isEmpty());
    }

    void claimTextIsTheFirstCitations()
    {
        using tovan::test::citationN;
        tovan::CanvasCitation first = citationN(1, 1);
        first.claimMarkdown = QStringLiteral("  first wording ");
        tovan::CanvasCitation second = citationN(2, 1);
        second.claimMarkdown = QStringLiteral("second wording");
        // Both citations belong to claim 1 but carry different wording. They still form one
        // segment, so grouping does not go by the markdown text.
        const auto segments = tovan::questionAnswer::claimSegments({first, second});
        QCOMPARE(segments.size(), 1);
        // The wording is passed on with its outer spaces, unlike answer text, which chooseContent
        // trims.
        QCOMPARE(segments.at(0).text, QStringLiteral("  first wording "));
    }

    void countWords_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Zero gives an empty string rather than "0 citations", so a caller can show the result as
        // it is.
        QTest::newRow("none") << 0 << "";
        QTest::newRow("one") << 1 << "1 citation";
        QTest::newRow("two") << 2 << "2 citations";
        QTest::newRow("many") << 12 << "12 citations";
    }

    void countWords()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(tovan::questionAnswer::citationCountText(count), text);
    }

    // The rows fit 0.8 / zoom held between 1.0 and 1.4: at 0.64 that is 1.25, at 0.5 it would be
    // 1.6 and stops at 1.4, at 2.0 it would be 0.4 and stops at 1.0. The continuation scale is the
    // same value but at least 1.2, so 0.8 / 0.7, about 1.14, becomes 1.2.
    void scalesFollowTheZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("continuation");
        QTest::newRow("1.0") << 1.0 << 1.0 << 1.2;
        QTest::newRow("0.5 clamps to 1.4") << 0.5 << 1.4 << 1.4;
        QTest::newRow("0.64") << 0.64 << 1.25 << 1.25;
        QTest::newRow("0.7") << 0.7 << 0.8 / 0.7 << 1.2;
        QTest::newRow("2.0 clamps to 1.0") << 2.0 << 1.0 << 1.2;
        // Zero and negative zooms must give the upper limit. A bare division would yield infinity
        // or a negative number, and the latter would clamp to the wrong end.
        QTest::newRow("0") << 0.0 << 1.4 << 1.4;
        QTest::newRow("0.01") << 0.01 << 1.4 << 1.4;
        QTest::newRow("negative") << -1.0 << 1.4 << 1.4;
    }

    void scalesFollowTheZoom()
    {
        QFETCH(double, zoom);
        QFETCH(double, scale);
        QFETCH(double, continuation);
        const double s = tovan::CanvasNodeCardPresentation::interfaceScale(true, zoom);
        QCOMPARE(s, scale);
        // The continuation scale is worked out from the interface scale, not from the zoom, so the
        // two must be called in this order.
        QCOMPARE(tovan::questionAnswer::continuationScale(s), continuation);
        // The header is 68 × scale high.
        if (zoom == 0.5)
            QCOMPARE(68 * s, 95.2);
    }

    void locationLabel()
    {
        tovan::QuestionSourceContext withPage;
        withPage.pageNumber = 12;
        QCOMPARE(tovan::questionAnswer::sourceLocationLabel(QStringLiteral("Biology"), withPage),
                 QStringLiteral("Biology  \u00B7  p. 12"));
        // The section label is set but must not appear: without a page number the label is the
        // title alone, with no separator left hanging.
        tovan::QuestionSourceContext noPage;
        noPage.sectionLabel = QStringLiteral("Intro");
        QCOMPARE(tovan::questionAnswer::sourceLocationLabel(QStringLiteral("Saved context"), noPage),
                 QStringLiteral("Saved context"));
    }
};

// The moc output is included after the class because a Q_OBJECT class declared in a .cpp file
// needs its generated code in the same translation unit.
TOVAN_TEST(QuestionAnswerRules)
#include "tst_QuestionAnswerRules.moc"
