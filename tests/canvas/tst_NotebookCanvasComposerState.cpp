/*
 * Qt Test cases for the composer of a notebook canvas: which relationship a new question gets,
 * when sending is allowed, what the context chips show, and how slash commands are filtered,
 * highlighted and applied. A fixture joins a fake repository, a real model and the composer state
 * under test. Cases write drafts and ids into the model, call the state, then read the result from
 * whichever of the two holds it, since text, parent, edge and context ids live in the model while
 * focus, highlight and menu flags live in the state. The data tables carry the rules, and a data
 * row runs against a fixture of its own where one is needed.
 */
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestRegistry.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace tovan::composerstate_test {

using Command = ComposerSlashCommand;

// Member order matters: the model is built on the repository and the state on the model, and C++
// builds members in declaration order and destroys them in reverse. Moving the state above the
// model would hand it a reference to an object that is not yet constructed.
struct NotebookCanvasComposerStateFixture {
    test::FakeCanvasRepository repository;
    NotebookCanvasModel model{test::notebookUuid(), std::nullopt, std::nullopt, repository, [] { return test::fixedNow(); }};
    NotebookCanvasComposerState state{model};

    NotebookCanvasComposerStateFixture()
    {
        // Two questions are enough to tell a parent from a selection, so an expected parent of 1
        // or 2 shows which of them a choice used. Source 400 is the only one loaded here, which
        // lets a case use 401 as an unknown source.
        model.setQuestions({test::makeQuestion(1), test::makeQuestion(2)});
        CanvasSourceSummary source;
        source.id = test::uuidN(400);
        source.title = QStringLiteral("Optics");
        model.setSources({source});
    }
    // "parent" / "selected": the question 1 as parent, question 2 as the selection.
    void place(bool parent, bool selected, CanvasEdgeType edge = CanvasEdgeType::followup)
    {
        // Both ids are written even when they are to be absent, so a call replaces the whole
        // placement instead of adding to an earlier one.
        model.setComposerParentID(parent ? std::optional(test::uuidN(1)) : std::nullopt);
        model.setSelectedQuestionID(selected ? std::optional(test::uuidN(2)) : std::nullopt);
        model.setComposerEdgeType(edge);
    }
    void type(const QString& text)
    {
        model.setComposerText(text);
    }
};

// Turns commands into their raw names so that a failing comparison prints readable strings, and so
// that the order of the list is compared along with its content.
QStringList raw(const QList<ComposerSlashCommand>& commands)
{
    QStringList out;
    for (const auto c : commands)
        out << composerSlashCommand::rawValue(c);
    return out;
}

} // namespace tovan::composerstate_test

namespace QTest {
// QCOMPARE uses this to print a relationship when a comparison fails. The text is copied with
// qstrdup because Qt Test releases it with delete[], and the UTF-8 buffer it comes from dies with
// the statement. The specialization has to stand before the first comparison of this type.
template <> inline char* toString(const tovan::ComposerRelationship& r)
{
    return qstrdup(tovan::NotebookCanvasComposerState::relationshipTitle(r).toUtf8().constData());
}
} // namespace QTest

// Qt Test runs the private slots as tests and calls a slot named with the suffix _data first, to
// fill the table for its partner. The partner then runs once per row. A new column therefore needs
// a value in each row and a fetch under the same name and type.
class NotebookCanvasComposerStateTest : public QObject {
    Q_OBJECT

private slots:
    void panelMetrics_data()
    {
        QTest::addColumn<bool>("hasLayout");
        QTest::addColumn<bool>("fillsWidth");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<double>("maximumWidth");
        QTest::addColumn<double>("sides");
        QTest::addColumn<double>("bottom");
        const double inf = std::numeric_limits<double>::infinity();
        // Without a layout only the width depends on full screen, 620 against 720. A layout
        // replaces both the width and the bottom padding, here with 820 and 40.
        QTest::newRow("canvas window") << false << false << false << 620.0 << 28.0 << 24.0;
        QTest::newRow("canvas full screen") << false << false << true << 720.0 << 28.0 << 24.0;
        QTest::newRow("expanded question") << true << false << true << 820.0 << 28.0 << 40.0;
        QTest::newRow("thread pane") << false << true << false << inf << 24.0 << 24.0;
        // The two inputs mix: filling the width beats the 820 of the layout and narrows the sides
        // to 24, yet the bottom padding of 40 still comes from the layout.
        QTest::newRow("thread pane ignores a layout's width") << true << true << false << inf << 24.0 << 40.0;
    }
    void panelMetrics()
    {
        QFETCH(bool, hasLayout);
        QFETCH(bool, fillsWidth);
        QFETCH(bool, fullScreen);
        QFETCH(double, maximumWidth);
        QFETCH(double, sides);
        QFETCH(double, bottom);
        const auto layout = hasLayout ? std::optional(tovan::CanvasFocusLayout{820, 40}) : std::nullopt;
        const auto m = tovan::NotebookCanvasComposerState::panelMetrics(layout, fillsWidth, fullScreen);
        QCOMPARE(m.maximumCardWidth, maximumWidth);
        QCOMPARE(m.horizontalPadding, sides);
        QCOMPARE(m.bottomPadding, bottom);
    }

    void sendDisabled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("empty") << "" << false << true;
        QTest::newRow("three spaces") << "   " << false << true;
        // The no-break space is in this row because the blank check must count it as white space
        // too, not just ASCII blanks. A string literal may fill a QString column, since Qt Test
        // converts it from UTF-8.
        QTest::newRow("line breaks and tabs") << "\n\t \u00A0\n" << false << true;
        QTest::newRow("text") << "Why?" << false << false;
        // The same text as the row before, so only the submitting flag can be what disables
        // sending.
        QTest::newRow("text while submitting") << "Why?" << true << true;
    }
    void sendDisabled()
    {
        using namespace tovan::composerstate_test;
        QFETCH(QString, text);
        QFETCH(bool, submitting);
        QFETCH(bool, disabled);
        NotebookCanvasComposerStateFixture f;
        f.type(text);
        f.model.setSubmitting(submitting);
        QCOMPARE(f.state.composerSendDisabled(), disabled);
    }

    void cancelClearsTheDraftAndTheFocus()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        // The edge starts as a tangent so that the later check for a follow-up proves a reset;
        // with the default edge it would pass without one.
        f.place(true, false, tovan::CanvasEdgeType::tangent);
        f.type(QStringLiteral("Draft"));
        f.model.setComposerSourceID(tovan::test::uuidN(400));
        f.model.setComposerAnchor(tovan::test::passageAnchor(3, QStringLiteral("Quote")));
        // Neither the gap nor the principle is loaded into the model here. Cancelling has to drop
        // the ids themselves, whether or not they resolve to something that can be shown.
        f.model.setComposerGapID(tovan::test::uuidN(701));
        f.model.setComposerPrincipleID(tovan::test::uuidN(20));
        f.model.attachScreenshot(QByteArray("png"), QStringLiteral("Screenshot.png"));
        f.state.setComposerFocused(true);
        f.state.cancelComposer();
        QCOMPARE(f.model.composerText(), QString());
        QVERIFY(!f.model.composerParentID() && !f.model.composerSourceID() && !f.model.composerAnchor());
        QVERIFY(!f.model.composerGapID() && !f.model.composerPrincipleID());
        QVERIFY(f.model.composerAttachments().isEmpty());
        QCOMPARE(f.model.composerEdgeType(), tovan::CanvasEdgeType::followup);
        QVERIFY(!f.state.composerFocused());
    }

    void dropsAttachThenFocus()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        // An empty drop is refused with false and must leave the focus alone, so the focus checked
        // further down can only come from the drop with files.
        QVERIFY(!f.state.handleComposerDrop({}));
        QVERIFY(!f.state.composerFocused());
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < 3; ++i) {
            // The file object goes out of scope at the end of each pass, which flushes and closes
            // it. The content is thus on disk before the drop reads it.
            QFile file(dir.filePath(QStringLiteral("%1.png").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n");
            urls << QUrl::fromLocalFile(file.fileName());
        }
        QVERIFY(f.state.handleComposerDrop(urls));
        // The drop is accepted at once but the focus may arrive later, so this waits while running
        // the event loop. The count is compared right afterwards without waiting: the three
        // attachments must already be in the model when the focus comes back.
        QTRY_VERIFY(f.state.composerFocused());
        QCOMPARE(f.model.composerAttachments().size(), 3);
        // A failed attachment still brings the focus back.
        f.state.setComposerFocused(false);
        // This name was never written to the directory, so the attachment fails. The drop still
        // returns true, meaning it was taken on, and the failure is reported through the model's
        // error. The focus was cleared just before, so the wait cannot pass on what the first drop
        // left behind.
        QVERIFY(f.state.handleComposerDrop({QUrl::fromLocalFile(dir.filePath("missing.png"))}));
        QTRY_VERIFY(f.state.composerFocused());
        QVERIFY(f.model.mutationError().has_value());
    }

    void followsTheModel()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        // The focus request is a number that is raised, not a flag, so a repeated request is still
        // a change. The check follows without an event loop, so the state has to react during the
        // setter.
        f.model.setComposerFocusRequest(f.model.composerFocusRequest() + 1);
        QVERIFY(f.state.composerFocused());
        f.type(QStringLiteral("/"));
        f.state.setSlashCommandsSuppressed(true);
        // Index 3 is the last of the four commands listed for a lone slash. Once the text becomes
        // "/new" a single row is left, and a kept index would point past the end, so a text change
        // must reset the highlight as well as the suppression.
        f.state.setSelectedSlashCommandIndex(3);
        f.type(QStringLiteral("/new"));
        QVERIFY(!f.state.slashCommandsSuppressed());
        QCOMPARE(f.state.selectedSlashCommandIndex(), 0); // new-root, alone in the list
    }

    void screenshotButtonDropsTheFocusFirst()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        f.state.setComposerFocused(true);
        QStringList order;
        // The connections are made after the focus was given, so the list holds only what the
        // screenshot call emits. Comparing the whole list checks the order and also that neither
        // signal fires twice.
        QObject::connect(&f.state, &tovan::NotebookCanvasComposerState::composerFocusedChanged, [&] { order << "focus"; });
        QObject::connect(&f.state, &tovan::NotebookCanvasComposerState::screenshotSelectionActiveChanged, [&] { order << "selection"; });
        f.state.beginScreenshotSelection();
        QCOMPARE(order, QStringList({"focus", "selection"}));
        QVERIFY(f.state.screenshotSelectionActive() && !f.state.composerFocused());
    }

    void modeControlOnlyOnALoadedCanvas()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        QVERIFY(!f.state.showsModeControl()); // loading
        f.model.setState(tovan::NotebookCanvasModel::Loaded{});
        QVERIFY(f.state.showsModeControl());
        f.model.setMindMapVisible(true);
        QVERIFY(!f.state.showsModeControl());
        // The mind map is hidden again before the failure is set, so that the failed state alone
        // has to hide the control.
        f.model.setMindMapVisible(false);
        f.model.setState(tovan::NotebookCanvasModel::Failed{QStringLiteral("No")});
        QVERIFY(!f.state.showsModeControl());
    }

    void relationshipStates_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<tovan::CanvasEdgeType>("edge");
        QTest::addColumn<tovan::ComposerRelationship>("relationship");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("branches");
        using R = tovan::ComposerRelationship;
        using E = tovan::CanvasEdgeType;
        QTest::newRow("nothing") << false << false << E::followup << R::newRoot << "leaf" << false;
        // A selection by itself does not make the draft a branch: without a parent the
        // relationship stays a new root, even with the edge set to tangent. It does enable the
        // branch options, because a branch could attach to that question.
        QTest::newRow("selection only") << false << true << E::tangent << R::newRoot << "leaf" << true;
        QTest::newRow("follow-up") << true << false << E::followup << R::followUp << "arrow.turn.down.right" << true;
        QTest::newRow("tangent") << true << true << E::tangent << R::tangent << "arrow.triangle.branch" << true;
    }
    void relationshipStates()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, parent);
        QFETCH(bool, selected);
        QFETCH(tovan::CanvasEdgeType, edge);
        QFETCH(tovan::ComposerRelationship, relationship);
        QFETCH(QString, symbol);
        QFETCH(bool, branches);
        NotebookCanvasComposerStateFixture f;
        f.place(parent, selected, edge);
        QCOMPARE(f.state.relationship(), relationship);
        QCOMPARE(tovan::NotebookCanvasComposerState::relationshipSymbol(relationship), symbol);
        QCOMPARE(f.state.branchOptionsEnabled(), branches);
    }

    void relationshipChoices_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<tovan::CanvasEdgeType>("edge");
        QTest::addColumn<QString>("choice"); // "" = the clear row
        QTest::addColumn<int>("parentAfter"); // 0 = none
        QTest::addColumn<tovan::CanvasEdgeType>("edgeAfter");
        using E = tovan::CanvasEdgeType;
        // A branch attaches to the current parent if there is one and otherwise to the selection.
        // Here there is no parent, so question 2 becomes it; in the next row question 1 is already
        // the parent and stays, although question 2 is selected.
        QTest::newRow("tangent of the selection") << false << true << E::followup << "tangent" << 2 << E::tangent;
        QTest::newRow("follow-up keeps the parent") << true << true << E::tangent << "followup" << 1 << E::followup;
        // With neither parent nor selection there is nothing to branch from, so the choice must
        // not leave a tangent edge on a draft without a parent.
        QTest::newRow("branch without any question") << false << false << E::followup << "tangent" << 0 << E::followup;
        QTest::newRow("new root") << true << false << E::tangent << "new-root" << 0 << E::followup;
        QTest::newRow("clear row") << true << false << E::tangent << "" << 0 << E::followup;
        // An id that is not recognised acts like the clear row: the parent goes and the edge
        // returns to follow-up. These ids are not the slash command names; the follow-up is
        // "followup" here and "follow-up" there.
        QTest::newRow("unknown id clears") << true << true << E::followup << "sideways" << 0 << E::followup;
    }
    void relationshipChoices()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, parent);
        QFETCH(bool, selected);
        QFETCH(tovan::CanvasEdgeType, edge);
        QFETCH(QString, choice);
        QFETCH(int, parentAfter);
        QFETCH(tovan::CanvasEdgeType, edgeAfter);
        NotebookCanvasComposerStateFixture f;
        f.place(parent, selected, edge);
        f.state.selectRelationship(choice.isEmpty() ? std::nullopt : std::optional(choice));
        QCOMPARE(f.model.composerParentID(), parentAfter ? std::optional(tovan::test::uuidN(parentAfter)) : std::nullopt);
        QCOMPARE(f.model.composerEdgeType(), edgeAfter);
        // Choosing a relationship may read the selection but must never change it, whichever
        // branch was taken.
        QCOMPARE(f.model.selectedQuestionID().has_value(), selected);
    }

    void passageChip_data()
    {
        QTest::addColumn<bool>("knownSource");
        QTest::addColumn<qint64>("page"); // -1: none
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("shownQuote"); // empty: no chip
        QTest::addColumn<QString>("title");
        // Column types must match exactly, hence the qint64 wrappers. The quote is shown trimmed,
        // and the title joins the source title and the page with a dot that has two spaces on
        // either side.
        QTest::newRow("source and page") << true << qint64(12) << "  Light bends. " << "Light bends." << "Optics  \u00B7  p. 12";
        // The id 401 matches no loaded source, so the title falls back to a general text, and
        // without a page no page part is added.
        QTest::newRow("unknown source, no page") << false << qint64(-1) << "Waves" << "Waves" << "Saved context";
        QTest::newRow("one letter between spaces") << true << qint64(-1) << "  a  " << "a" << "Optics";
        QTest::newRow("blank quote") << true << qint64(3) << " \n\t " << "" << "";
    }
    void passageChip()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, knownSource);
        QFETCH(qint64, page);
        QFETCH(QString, quote);
        QFETCH(QString, shownQuote);
        QFETCH(QString, title);
        NotebookCanvasComposerStateFixture f;
        f.model.setComposerSourceID(knownSource ? tovan::test::uuidN(400) : tovan::test::uuidN(401));
        f.model.setComposerAnchor(tovan::test::passageAnchor(page < 0 ? std::nullopt : std::optional(page), quote));
        QCOMPARE(f.state.passageQuote().value_or(QString()), shownQuote);
        if (!title.isEmpty())
            QCOMPARE(f.state.passageTitle(), title);
    }

    void removePassage_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<qint64>("page"); // -1: none
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("published");
        QTest::addColumn<qint64>("publishedPage");
        QTest::addColumn<QString>("publishedText");
        QTest::addColumn<QString>("publishedSection"); // empty: none
        // Any run of white space, the em space and line break included, shrinks to one plain space
        // and the ends are trimmed, so the quote comes out as "light bends there". The section
        // label is trimmed too.
        QTest::newRow("runs of white space") << true << qint64(4) << "  light\u2003\n bends\tthere " << " Ch. 2 " << true
                                             << qint64(4) << "light bends there" << "Ch. 2";
        // Page 0 is raised to 1, and a section of blanks counts as none. The two letters "ab" are
        // also the shortest quote here that is still published.
        QTest::newRow("page floor") << true << qint64(0) << "ab" << "   " << true << qint64(1) << "ab" << "";
        QTest::newRow("one character") << true << qint64(4) << "  a \n" << "" << false << qint64(0) << "" << "";
        // The length is counted in visible characters: an e and a combining accent are two code
        // points but one grapheme, so this is refused just like the single letter above.
        QTest::newRow("one grapheme of two code points") << true << qint64(4) << "e\u0301" << "" << false << qint64(0) << "" << "";
        QTest::newRow("without a source") << false << qint64(4) << "light" << "" << false << qint64(0) << "" << "";
        QTest::newRow("without a page") << true << qint64(-1) << "light" << "" << false << qint64(0) << "" << "";
    }
    void removePassage()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, source);
        QFETCH(qint64, page);
        QFETCH(QString, quote);
        QFETCH(QString, section);
        QFETCH(bool, published);
        QFETCH(qint64, publishedPage);
        QFETCH(QString, publishedText);
        QFETCH(QString, publishedSection);
        NotebookCanvasComposerStateFixture f;
        if (source)
            f.model.setComposerSourceID(tovan::test::uuidN(400));
        auto anchor = tovan::test::passageAnchor(page < 0 ? std::nullopt : std::optional(page), quote);
        anchor.annotationId = tovan::test::uuidN(55);
        if (!section.isEmpty())
            anchor.sectionLabel = section;
        anchor.timestamp = 12.5;
        anchor.startOffset = 3;
        anchor.endOffset = 9;
        f.model.setComposerAnchor(anchor);
        // The spy must exist before the removal, since it records only signals sent after its
        // creation.
        QSignalSpy published_(&f.state, &tovan::NotebookCanvasComposerState::draftContextRemovalChanged);
        f.state.removePassageContext();
        // The passage leaves the draft even when it cannot be published, and the source id stays
        // as it was. Publishing depends on the source, page and quote; removing does not.
        QVERIFY(!f.model.composerAnchor());
        QCOMPARE(f.model.composerSourceID().has_value(), source);
        QCOMPARE(published_.count(), published ? 1 : 0);
        if (!published) {
            QVERIFY(!f.state.draftContextRemoval());
            return;
        }
        // Reading through the optional is valid only because the unpublished rows returned above.
        // The offsets and the timestamp must arrive unchanged, although the text itself was
        // normalised.
        const tovan::CanvasDraftContextRemoval& r = *f.state.draftContextRemoval();
        QVERIFY(!r.id.isNull());
        QCOMPARE(r.sourceID, tovan::test::uuidN(400));
        QCOMPARE(r.annotationID, std::optional(tovan::test::uuidN(55)));
        QCOMPARE(r.selection.pageNumber, publishedPage);
        QCOMPARE(r.selection.text, publishedText);
        QCOMPARE(r.selection.sectionLabel, publishedSection.isEmpty() ? std::nullopt : std::optional(publishedSection));
        QCOMPARE(r.selection.timestamp, std::optional(12.5));
        QCOMPARE(r.selection.startOffset, std::optional<qint64>(3));
        QCOMPARE(r.selection.endOffset, std::optional<qint64>(9));
    }

    void removalCutsLongQuotesAndIsFreshEachTime()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        f.model.setComposerSourceID(tovan::test::uuidN(400));
        f.model.setComposerAnchor(tovan::test::passageAnchor(2, QString(3000, QLatin1Char('x'))));
        f.state.removePassageContext();
        // Of the 3000 characters only 2000 are published, so a long quote is cut instead of being
        // refused.
        QCOMPARE(f.state.draftContextRemoval()->selection.text.size(), 2000);
        // The id is copied because the next removal replaces the stored value. The same passage
        // removed twice must give two different ids, so that the second removal still counts as a
        // new event.
        const QUuid first = f.state.draftContextRemoval()->id;
        f.model.setComposerAnchor(tovan::test::passageAnchor(2, QString(3000, QLatin1Char('x'))));
        f.state.removePassageContext();
        QVERIFY(f.state.draftContextRemoval()->id != first);
    }

    void explorationChip_data()
    {
        QTest::addColumn<int>("gap"); // 0: none; 709 names nothing loaded
        QTest::addColumn<int>("principle");
        QTest::addColumn<QString>("shown"); // "gap", "principle", ""
        QTest::newRow("gap wins") << 701 << 20 << "gap";
        // A gap id that resolves to no loaded gap does not block the chip; the lookup goes on to
        // the principle. Were the id alone enough, 709 would hide a principle that could be shown.
        QTest::newRow("unknown gap falls to the principle") << 709 << 20 << "principle";
        QTest::newRow("unknown principle") << 0 << 29 << "";
        QTest::newRow("nothing") << 0 << 0 << "";
    }
    void explorationChip()
    {
        using namespace tovan::composerstate_test;
        QFETCH(int, gap);
        QFETCH(int, principle);
        QFETCH(QString, shown);
        NotebookCanvasComposerStateFixture f;
        f.model.setGaps({tovan::test::makeGap(1)});
        tovan::CanvasPrinciple p;
        p.id = tovan::test::uuidN(20);
        p.title = QStringLiteral("Energy is conserved");
        f.model.setPrinciples({p});
        if (gap)
            f.model.setComposerGapID(tovan::test::uuidN(gap));
        if (principle)
            f.model.setComposerPrincipleID(tovan::test::uuidN(principle));
        const auto chip = f.state.explorationChip();
        QCOMPARE(std::holds_alternative<tovan::CanvasLearningGap>(chip), shown == u"gap");
        QCOMPARE(std::holds_alternative<tovan::CanvasPrinciple>(chip), shown == u"principle");
    }

    void explorationRemovals()
    {
        using namespace tovan::composerstate_test;
        NotebookCanvasComposerStateFixture f;
        f.model.setComposerGapID(tovan::test::uuidN(701));
        f.model.setComposerPrincipleID(tovan::test::uuidN(20));
        f.state.removePrincipleContext();
        // The two removals are not symmetric. Removing the principle leaves the gap in place,
        // while removing the gap, tested below, takes the principle with it, which is why the
        // principle is set again in between.
        QVERIFY(f.model.composerGapID() && !f.model.composerPrincipleID());
        f.model.setComposerPrincipleID(tovan::test::uuidN(20));
        f.state.removeGapContext();
        QVERIFY(!f.model.composerGapID() && !f.model.composerPrincipleID());
    }

    void slashQuery_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasQuery");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("filtered");
        const QStringList all{"follow-up", "tangent", "new-root", "attach-file"};
        QTest::newRow("plain text") << "Why?" << false << "" << QStringList();
        QTest::newRow("leading space") << " /tan" << false << "" << QStringList();
        QTest::newRow("lone slash") << "/" << true << "" << all;
        QTest::newRow("prefix") << "/tan" << true << "tan" << QStringList{"tangent"};
        // Matching looks anywhere in the name, not just at its start: "ta" begins "tangent" and
        // also sits inside "attach-file". The result keeps the order of the full list.
        QTest::newRow("contained twice") << "/ta" << true << "ta" << QStringList{"tangent", "attach-file"};
        QTest::newRow("hyphen") << "/-" << true << "-" << QStringList{"follow-up", "new-root", "attach-file"};
        QTest::newRow("upper case") << "/TANGENT" << true << "tangent" << QStringList{"tangent"};
        QTest::newRow("no match") << "/x" << true << "x" << QStringList();
        // White space ends the query, so a finished command followed by more words is treated as
        // ordinary text and the menu stays closed.
        QTest::newRow("space after") << "/tangent why" << false << "" << QStringList();
        QTest::newRow("line break") << "/tan\n" << false << "" << QStringList();
        QTest::newRow("no-break space") << "/tan\u00A0" << false << "" << QStringList();
    }
    void slashQuery()
    {
        using namespace tovan::composerstate_test;
        QFETCH(QString, text);
        QFETCH(bool, hasQuery);
        QFETCH(QString, query);
        QFETCH(QStringList, filtered);
        NotebookCanvasComposerStateFixture f;
        f.type(text);
        QCOMPARE(f.state.slashCommandQuery().has_value(), hasQuery);
        if (hasQuery)
            QCOMPARE(*f.state.slashCommandQuery(), query);
        QCOMPARE(raw(f.state.filteredSlashCommands()), filtered);
        // Having a query is not enough to show the menu. "/x" yields the query "x" but no rows, so
        // the menu must stay hidden.
        QCOMPARE(f.state.isSlashCommandMenuVisible(), !filtered.isEmpty());
        f.state.setSlashCommandsSuppressed(true);
        QVERIFY(!f.state.isSlashCommandMenuVisible());
    }

    void rawValues()
    {
        using tovan::ComposerSlashCommand;
        for (const auto c : tovan::composerSlashCommand::allCases)
            QCOMPARE(tovan::composerSlashCommand::fromRaw(tovan::composerSlashCommand::rawValue(c)), std::optional(c));
        // Parsing a raw name is case-sensitive, unlike the typed query, which is put into lower
        // case before it is matched.
        QCOMPARE(tovan::composerSlashCommand::fromRaw(QStringLiteral("Tangent")), std::nullopt);
        QCOMPARE(tovan::composerSlashCommand::fromRaw(QStringLiteral("followup")), std::nullopt);
        QCOMPARE(tovan::composerSlashCommand::accessibilityLabel(ComposerSlashCommand::newRoot),
                 QStringLiteral("/new-root. Start an independent question tree"));
    }

    void slashHighlight_data()
    {
        QTest::addColumn<bool>("branches"); // a question is selected
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("highlights");
        // Rows are 0 follow-up, 1 tangent, 2 new-root and 3 attach-file; without a question 0 and
        // 1 are greyed. From 2, a step down gives 3, the next wraps past 0 and 1 to 2, a step up
        // skips them back to 3, and one more gives 2.
        QTest::newRow("no question: starts on new-root, skips greyed rows")
            << false << "/" << 2 << QList<int>{1, 1, -1, -1} << QList<int>{3, 2, 3, 2};
        QTest::newRow("with a question: starts on follow-up, wraps")
            << true << "/" << 0 << QList<int>{-1, 1, 1} << QList<int>{3, 0, 1};
        // With no enabled row to move to, the search has to give up and leave the index at 0
        // instead of circling on.
        QTest::newRow("only a greyed row stays") << false << "/fo" << 0 << QList<int>{1, -1} << QList<int>{0, 0};
        QTest::newRow("empty list") << true << "/zzz" << 0 << QList<int>{1} << QList<int>{0};
    }
    void slashHighlight()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, branches);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, highlights);
        NotebookCanvasComposerStateFixture f;
        // The selection is placed before the text is typed, so the branch commands are already
        // enabled or greyed when the text change picks the starting row.
        f.place(false, branches);
        f.type(text);
        QCOMPARE(f.state.selectedSlashCommandIndex(), start);
        for (int i = 0; i < steps.size(); ++i) {
            f.state.moveSlashCommandHighlight(steps[i]);
            QCOMPARE(f.state.selectedSlashCommandIndex(), highlights[i]);
        }
    }

    void applyHighlighted_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<tovan::CanvasEdgeType>("edge");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<int>("parentAfter");
        QTest::addColumn<tovan::CanvasEdgeType>("edgeAfter");
        QTest::addColumn<bool>("importer");
        QTest::addColumn<bool>("focused");
        using E = tovan::CanvasEdgeType;
        QTest::newRow("follow-up of the selection") << false << true << E::followup << "/" << 0 << "" << 2 << E::followup << false << true;
        QTest::newRow("tangent keeps the parent") << true << true << E::followup << "/tan" << 0 << "" << 1 << E::tangent << false << true;
        QTest::newRow("new root clears a tangent") << true << false << E::tangent << "/new" << 0 << "" << 0 << E::followup << false << true;
        QTest::newRow("new root by default without questions") << false << false << E::followup << "/" << 0 << "" << 0 << E::followup << false << true;
        // Without questions the highlight starts on new-root, row 2, so one move reaches
        // attach-file, row 3. The command text is removed and the importer opens, while parent and
        // edge stay untouched.
        QTest::newRow("attach file") << false << false << E::followup << "/" << 1 << "" << 0 << E::followup << true << true;
        // The highlight can rest on a greyed row when nothing else matches, so applying has to
        // check for that itself. Text, parent and edge stay as they were, and the focus is not
        // taken.
        QTest::newRow("greyed highlight does nothing") << false << false << E::followup << "/fo" << 0 << "/fo" << 0 << E::followup << false << false;
    }
    void applyHighlighted()
    {
        using namespace tovan::composerstate_test;
        QFETCH(bool, parent);
        QFETCH(bool, selected);
        QFETCH(tovan::CanvasEdgeType, edge);
        QFETCH(QString, text);
        QFETCH(int, moves);
        QFETCH(QString, textAfter);
        QFETCH(int, parentAfter);
        QFETCH(tovan::CanvasEdgeType, edgeAfter);
        QFETCH(bool, importer);
        QFETCH(bool, focused);
        NotebookCanvasComposerStateFixture f;
        f.place(parent, selected, edge);
        f.type(text);
        for (int i = 0; i < moves; ++i)
            f.state.moveSlashCommandHighlight(1);
        f.state.applyHighlightedSlashCommand();
        QCOMPARE(f.model.composerText(), textAfter);
        QCOMPARE(f.model.composerParentID(), parentAfter ? std::optional(tovan::test::uuidN(parentAfter)) : std::nullopt);
        QCOMPARE(f.model.composerEdgeType(), edgeAfter);
        QCOMPARE(f.state.attachmentImporterPresented(), importer);
        QCOMPARE(f.state.composerFocused(), focused);
        // Once a command has run, its text is gone and the menu must be closed. Only the greyed
        // row keeps its text, so only there may the menu remain open.
        QVERIFY(!f.state.isSlashCommandMenuVisible() || !textAfter.isEmpty());
    }
};

// The class is declared in a source file, so its moc output has to be included here, after the
// full class definition, for the signals and slots machinery to compile and link.
TOVAN_TEST(NotebookCanvasComposerStateTest)
#include "tst_NotebookCanvasComposerState.moc"
