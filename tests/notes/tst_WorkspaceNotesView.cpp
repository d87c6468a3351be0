#include "AnnouncementLog.h"
#include "NotesFixtures.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "backend/RailwayClientError.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/NoteDisclosureRow.h"
#include "notes/view/NotesDocumentView.h"
#include "notes/view/NotesOrientationTable.h"
#include "notes/view/NotesToolbarButton.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/NotebookFilterMenuButton.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(QList<tovan::WorkspaceNotebook>)

namespace workspacenotesviewtest {
using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::notes;

// Answers every fetch with the records it holds now, or fails when told to.
class ScriptedNotesRepository : public WorkspaceNotesRepository {
public:
    mutable int requests = 0;
    QList<WorkspaceLearningRecord> records;
    bool failing = false;
    Gate* gate = nullptr;
    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid, QList<WorkspaceNotesCanvas>,
                                                                     std::stop_token) const override
    {
        ++requests;
        co_await passGate(gate);
        if (failing)
            throw RailwayClientError::server(QStringLiteral("down"), QStringLiteral("Down"), true);
        co_return records;
    }
};

WorkspaceNotebook notebook(const QUuid& id, const QString& title)
{
    WorkspaceNotebook n;
    n.id = id;
    n.workspaceID = kWorkspace;
    n.title = title;
    return n;
}

QList<WorkspaceNotebook> twoNotebooks()
{
    return {notebook(kCanvasA, QStringLiteral("Cells")), notebook(kCanvasB, QStringLiteral("Membranes"))};
}

// Notebook A: overview, terms, section 1 > question 2 (evidence), section 3; notebook B: section 11.
QList<WorkspaceLearningRecord> notesOfBoth()
{
    auto a = record({block(20, NoteBlockKind::overview, {}, 0, kCanvasA, QStringLiteral("About cells")),
                     block(21, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("ATP, NADH")), section(1, {}, 1),
                     question(2, 1), section(3, {}, 2)},
                    kCanvasA, {link(1, 2, 1), link(2, 2, 1)}, {evidenceQuestion(1)});
    auto b = record({block(11, NoteBlockKind::section, {}, 0, kCanvasB)}, kCanvasB);
    return {a, b};
}

struct Rig {
    std::shared_ptr<ScriptedNotesRepository> repository = std::make_shared<ScriptedNotesRepository>();
    std::unique_ptr<WorkspaceNotesModel> model;
    std::unique_ptr<WorkspaceNotesView> view;
    QList<std::pair<QUuid, QUuid>> opened;

    explicit Rig(QList<WorkspaceLearningRecord> records, QList<WorkspaceNotebook> notebooks = twoNotebooks(),
                 std::optional<QUuid> initialBlock = std::nullopt, QSize size = {1200, 900})
    {
        repository->records = std::move(records);
        model = std::make_unique<WorkspaceNotesModel>(kWorkspace, repository, std::nullopt, initialBlock);
        auto* header = new QLabel(QStringLiteral("Header"));
        header->setObjectName(QStringLiteral("testHeader"));
        view = std::make_unique<WorkspaceNotesView>(header, *model, std::move(notebooks),
                                                    [this](const QUuid& n, const QUuid& q) { opened.append({n, q}); });
        view->resize(size);
    }
    bool show()
    {
        view->show();
        const bool settled = QTest::qWaitFor([&] { return view->content() != WorkspaceNotesView::Content::loading; }, 5000);
        QTest::qWait(20); // laid out, as a learner first sees it
        return settled;
    }
    NoteDisclosureRow* row(int n) const { return view->document() ? view->document()->rowFor(id(n)) : nullptr; }
};

// `sections` top-level sections (blocks 100, 200, …) of three questions each (101 to 103, …).
QList<NoteBlock> sectionsOfThreeQuestions(int sections)
{
    QList<NoteBlock> blocks;
    for (int s = 0; s < sections; ++s) {
        blocks.append(section(100 * (s + 1), {}, s));
        for (int q = 1; q <= 3; ++q)
            blocks.append(question(100 * (s + 1) + q, 100 * (s + 1), q));
    }
    return blocks;
}

// Lays out what this turn changed without letting any timer run, so a transition stands still.
void layOutNow()
{
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A shown document of `sections` sections of three questions at 900 × 600, every block closed and
// every top-level row made (as after the learner scrolled to its end); null when that failed.
std::unique_ptr<Rig> closedWithEveryRowMade(int sections)
{
    auto rig = std::make_unique<Rig>(QList<WorkspaceLearningRecord>{record(sectionsOfThreeQuestions(sections))},
                                     twoNotebooks(), std::nullopt, QSize(900, 600));
    if (!rig->show())
        return nullptr;
    rig->model->collapseAll();
    rig->view->document()->buildMore(sections);
    layOutNow();
    return rig->view->document()->builtCount() == sections ? std::move(rig) : nullptr;
}

// The rows of a case run eased and with motion reduced.
void motionRows()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("eased") << false;
    QTest::newRow("reduced motion") << true;
}

// Lets the rows above the viewport that an expansion change left follow it, one turn at a time;
// `eachTurn` runs after every turn. False when some still wait after many turns.
bool followRowsAbove(NotesDocumentView* document, const std::function<void()>& eachTurn = {})
{
    for (int turn = 0; turn < 1000 && document->waitingCount() > 0; ++turn) {
        QCoreApplication::processEvents();
        layOutNow();
        if (eachTurn)
            eachTurn();
    }
    return document->waitingCount() == 0;
}

// Scrolled to its end until every row is made, every top-level row of the rig's document
// (`sections` sections of three questions) stands where, and is as tall as, in the same document
// made at once at the same width with every block open.
void expectLaidOutAsOpenedAtOnce(const Rig& rig, int sections)
{
    NotesDocumentView* document = rig.view->document();
    QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
    QTRY_VERIFY([&] {
        bar->setValue(bar->maximum());
        return document->builtCount() == sections;
    }());
    layOutNow();
    NotesDocumentView reference({record(sectionsOfThreeQuestions(sections))}, std::nullopt,
                                [](const QUuid&) { return true; }, {}, {});
    reference.buildMore(sections);
    reference.resize(document->width(), reference.heightForWidth(document->width()));
    reference.show();
    layOutNow();
    const QList<NoteDisclosureRow*>& opened = reference.topLevelRows();
    QCOMPARE(opened.size(), qsizetype(sections));
    QCOMPARE(document->topLevelRows().size(), qsizetype(sections));
    for (qsizetype i = 0; i < sections; ++i) {
        NoteDisclosureRow* late = document->topLevelRows()[i];
        NoteDisclosureRow* inPlace = opened[i];
        QCOMPARE(late->blockID(), inPlace->blockID());
        QVERIFY(late->isOpen());
        QCOMPARE(late->geometry(), inPlace->geometry());
        QCOMPARE(late->childRows().size(), inPlace->childRows().size());
        for (qsizetype c = 0; c < late->childRows().size(); ++c) {
            QCOMPARE(late->childRows()[c]->geometry(), inPlace->childRows()[c]->geometry());
            QCOMPARE(late->childRows()[c]->body()->markdown(), inPlace->childRows()[c]->body()->markdown());
            QCOMPARE(late->childRows()[c]->bodyHost()->geometry(), inPlace->childRows()[c]->bodyHost()->geometry());
        }
    }
}

// Where open content enters from: transparent, and the body its own height above its place,
// wholly above its holder's top edge.
void expectEntering(NoteDisclosureRow* row)
{
    QCOMPARE(row->contentAppearance(), 0.0);
    auto* bodyFade = qobject_cast<QGraphicsOpacityEffect*>(row->bodyHost()->graphicsEffect());
    QVERIFY(bodyFade);
    QCOMPARE(bodyFade->opacity(), 0.0);
    QVERIFY(row->bodyHost()->height() > 0);
    QCOMPARE(row->bodyOffset(), -row->bodyHost()->height());
    QVERIFY(row->body()->geometry().bottom() < 0);
    if (row->evidence()) {
        auto* evidenceFade = qobject_cast<QGraphicsOpacityEffect*>(row->evidence()->graphicsEffect());
        QVERIFY(evidenceFade);
        QCOMPARE(evidenceFade->opacity(), 0.0);
        QVERIFY(row->evidence()->y() > row->bodyHost()->y()); // below the body, and it does not move
    }
}

// Open content at rest: in its place, opaque, drawn without an effect.
void expectAtRest(NoteDisclosureRow* row)
{
    QVERIFY(row->isOpen());
    QCOMPARE(row->contentAppearance(), 1.0);
    QCOMPARE(row->bodyOffset(), 0);
    QVERIFY(!row->bodyHost()->graphicsEffect());
    QCOMPARE(row->body()->y(), 0);
    if (row->evidence())
        QVERIFY(!row->evidence()->graphicsEffect());
    QVERIFY(!row->isLeaving());
}

} // namespace workspacenotesviewtest

class WorkspaceNotesViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { tovan::TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    void stateScreens_data()
    {
        using namespace workspacenotesviewtest;
        QTest::addColumn<QList<WorkspaceNotebook>>("notebooks");
        QTest::addColumn<QList<WorkspaceLearningRecord>>("records");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("title");
        QTest::newRow("no notebooks") << QList<WorkspaceNotebook>{} << QList<WorkspaceLearningRecord>{}
                                      << int(WorkspaceNotesView::Content::noNotebooks) << "No notebooks yet";
        QTest::newRow("no organized notes") << twoNotebooks() << QList{record({}), record({}, kCanvasB)}
                                            << int(WorkspaceNotesView::Content::noOrganizedNotes) << "No organized notes yet";
        QTest::newRow("loaded") << twoNotebooks() << notesOfBoth() << int(WorkspaceNotesView::Content::loaded) << "";
    }
    void stateScreens()
    {
        using namespace workspacenotesviewtest;
        QFETCH(QList<WorkspaceNotebook>, notebooks);
        QFETCH(QList<WorkspaceLearningRecord>, records);
        QFETCH(int, content);
        QFETCH(QString, title);
        Rig rig(records, notebooks);
        QVERIFY(rig.show());
        QCOMPARE(int(rig.view->content()), content);
        QVERIFY(rig.view->header() && rig.view->header()->isVisible());
        if (!title.isEmpty()) {
            QCOMPARE(rig.view->stateView()->title(), title);
            QVERIFY(!rig.view->filter());
        } else {
            QVERIFY(rig.view->filter());
            QVERIFY(rig.view->document());
        }
    }

    void failedScreenRetriesOnReturn()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        rig.repository->failing = true;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not load persisted workspace notes"));
        tovan::test::AnnouncementLog said;
        QVERIFY(rig.show());
        QCOMPARE(rig.view->content(), WorkspaceNotesView::Content::failed);
        QCOMPARE(rig.view->stateView()->title(), QStringLiteral("Couldn\u2019t load your notes"));
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(rig.view->stateView()->toldText()), 1);
        QCOMPARE(rig.view->stateView()->description(), std::get<WorkspaceNotesModel::Failed>(rig.model->state()).message);
        QVERIFY(rig.view->stateView()->actionButton());
        QCOMPARE(rig.view->stateView()->actionButton()->text(), QStringLiteral("Retry"));
        // Showing again does not fetch again.
        rig.view->hide();
        rig.view->show();
        QCOMPARE(rig.repository->requests, 1);
        rig.repository->failing = false;
        QTest::keyClick(rig.view->stateView(), Qt::Key_Return);
        QTRY_COMPARE(rig.view->content(), WorkspaceNotesView::Content::loaded);
        QCOMPARE(rig.repository->requests, 2);
    }

    void loadedLayoutFollowsTheFilter()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        // All notebooks: terms only, the rows of both records.
        QVERIFY(rig.view->orientationTable());
        QCOMPARE(rig.view->orientationTable()->rows().size(), 1);
        QCOMPARE(rig.view->document()->topLevelCount(), 3);
        rig.model->setFocusedBlockID(id(1));
        rig.view->filter()->configuration().select(NotebookFilterMenuButton::dropdownID(kCanvasA));
        QCOMPARE(rig.model->selectedCanvasID(), std::optional(kCanvasA));
        QCOMPARE(rig.model->focusedBlockID(), std::nullopt);
        QCOMPARE(rig.view->orientationTable()->rows().size(), 2);
        QCOMPARE(rig.view->document()->topLevelCount(), 2);
        QCOMPARE(rig.repository->requests, 1); // the filter fetches nothing
        // A notebook without notes keeps the toolbar above the in-layout empty view.
        auto records = notesOfBoth();
        records[1].blocks.clear();
        rig.repository->records = records;
        rig.model->setLoadedCanvasIDs(std::nullopt);
        rig.model->load(rig.model->currentCanvases(), true);
        QTRY_COMPARE(rig.view->content(), WorkspaceNotesView::Content::loaded);
        rig.view->filter()->configuration().select(NotebookFilterMenuButton::dropdownID(kCanvasB));
        QVERIFY(rig.view->filter());
        QVERIFY(!rig.view->document());
        QVERIFY(rig.view->stateView());
        QCOMPARE(rig.view->stateView()->title(), QStringLiteral("No organized notes yet"));
        QVERIFY(rig.view->expandAllButton()->isHidden());
    }

    void expandAllActsOnWhatTheButtonShowed()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        rig.view->filter()->configuration().select(NotebookFilterMenuButton::dropdownID(kCanvasB));
        rig.model->collapseAll();
        rig.model->toggleExpansion(id(1)); // a block of A open while B is shown, all closed
        QCOMPARE(rig.view->expandAllButton()->text(), QStringLiteral("Collapse all"));
        QCOMPARE(rig.view->expandAllButton()->toolTip(), QStringLiteral("Collapse all note sections"));
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        QVERIFY(rig.model->expandedBlockIDs().isEmpty());
        QCOMPARE(rig.view->expandAllButton()->text(), QStringLiteral("Expand all"));
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        QCOMPARE(rig.model->expandedBlockIDs(), QSet<QUuid>{id(11)});
    }

    void overviewAndTermsOnlyHaveNoExpandAll()
    {
        using namespace workspacenotesviewtest;
        Rig rig({record({block(20, NoteBlockKind::overview, {}, 0, kCanvasA, QStringLiteral("About")),
                         block(21, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("ATP"))})});
        QVERIFY(rig.show());
        QCOMPARE(rig.view->content(), WorkspaceNotesView::Content::loaded);
        QVERIFY(rig.view->expandAllButton()->isHidden());
        QVERIFY(rig.view->orientationTable());
        QVERIFY(rig.view->document());
    }

    void rowsOpenAndCloseAndShowEvidence()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        NoteDisclosureRow* section = rig.row(1);
        QVERIFY(section && section->isOpen());
        QVERIFY(section->isVisible() && section->header()->isVisible());
        NoteDisclosureRow* questionRow = rig.row(2);
        QVERIFY(questionRow);
        QCOMPARE(questionRow->depth(), 1);
        QVERIFY(questionRow->isOpen());
        QVERIFY(questionRow->evidence());
        QCOMPARE(questionRow->evidence()->buttons().size(), 1); // two links, one question
        QCOMPARE(questionRow->body()->markdown(), QStringLiteral("Body of 2."));
        QCOMPARE(section->header()->accessibleName(), QStringLiteral("Collapse Block 1"));
        // An evidence click opens the question and toggles nothing.
        const QSet<QUuid> before = rig.model->expandedBlockIDs();
        questionRow->evidence()->buttons().first()->click();
        QCOMPARE(rig.opened, (QList<std::pair<QUuid, QUuid>>{{kCanvasA, id(1, 'd')}}));
        QCOMPARE(rig.model->expandedBlockIDs(), before);
        // A header click closes the block; its child rows go.
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(!rig.model->isExpanded(id(1)));
        QVERIFY(!section->isOpen());
        QVERIFY(section->childRows().isEmpty());
        QCOMPARE(section->header()->accessibleName(), QStringLiteral("Expand Block 1"));
        QCOMPARE(section->header()->chevronAngle(), 0.0); // reduced motion: at once
        QVERIFY(!rig.row(2));
        // Opened again, the child comes back in its own state.
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(rig.row(2) && rig.row(2)->isOpen());
    }

    // A header opens and closes its block: eased, its content entering from where it enters and
    // leaving the same way; at once under reduced motion, or when the change does not come from
    // the learner's click.
    void openContentEasesInAndOut_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("byHeader");
        QTest::addColumn<bool>("eased");
        QTest::newRow("header click") << false << true << true;
        QTest::newRow("header click, reduced motion") << true << true << false;
        QTest::newRow("model change from elsewhere") << false << false << false;
    }
    void openContentEasesInAndOut()
    {
        using namespace workspacenotesviewtest;
        QFETCH(bool, reduceMotion);
        QFETCH(bool, byHeader);
        QFETCH(bool, eased);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        rig.model->collapseAll();
        NoteDisclosureRow* section = rig.row(1);
        QVERIFY(section && !section->isOpen() && !section->bodyHost());
        const auto toggle = [&] {
            if (byHeader)
                QTest::mouseClick(section->header(), Qt::LeftButton);
            else
                rig.model->toggleExpansion(id(1));
        };

        toggle();
        QVERIFY(section->isOpen());
        QCOMPARE(section->childRows().size(), 1); // child rows come at once
        QVERIFY(section->childRows().first()->isVisible());
        layOutNow();
        if (eased) {
            expectEntering(section);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(section->header()->chevronAngle() < 90);
            QTRY_COMPARE(section->contentAppearance(), 1.0);
            QTRY_COMPARE(section->header()->chevronAngle(), 90.0);
        }
        expectAtRest(section);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(section->header()->chevronAngle(), 90.0);
        const QWidget* body = section->bodyHost();

        toggle();
        QVERIFY(!section->isOpen());
        QVERIFY(section->childRows().isEmpty()); // no transition of their own: gone at once
        QVERIFY(!rig.row(2));
        QVERIFY(!section->body());
        if (eased) {
            // Still drawn while it leaves, at full opacity on this turn, and taking no clicks.
            QVERIFY(section->isLeaving());
            QCOMPARE(section->bodyHost(), body);
            QVERIFY(body->isVisible());
            QVERIFY(body->testAttribute(Qt::WA_TransparentForMouseEvents));
            QTRY_VERIFY(!section->isLeaving());
        }
        QVERIFY(!section->bodyHost());
        QCOMPARE(section->contentAppearance(), 0.0);
        QCOMPARE(section->header()->accessibleName(), QStringLiteral("Expand Block 1"));
    }

    // Opened again while leaving, the content turns back from where it stood, and comes to rest
    // taking clicks.
    void reopenedWhileLeavingTurnsBack()
    {
        using namespace workspacenotesviewtest;
        TovanMotionPreference::shared().setOverride(false);
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        NoteDisclosureRow* questionRow = rig.row(2);
        QVERIFY(questionRow && questionRow->evidence());
        QTest::mouseClick(questionRow->header(), Qt::LeftButton);
        QVERIFY(questionRow->isLeaving());
        QTRY_VERIFY(questionRow->contentAppearance() < 1);
        const double stood = questionRow->contentAppearance();
        QTest::mouseClick(questionRow->header(), Qt::LeftButton);
        QVERIFY(questionRow->isOpen() && !questionRow->isLeaving());
        QVERIFY(qAbs(questionRow->contentAppearance() - stood) < 0.2); // not from the start again
        QVERIFY(!questionRow->bodyHost()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(!questionRow->evidence()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_COMPARE(questionRow->contentAppearance(), 1.0);
        expectAtRest(questionRow);
        QVERIFY(questionRow->evidence()->y() > questionRow->bodyHost()->y());
    }

    // Expand all opens every section and question as one eased change, the rows it makes under
    // opened blocks included; collapse all takes every body and evidence out the same way.
    void expandAllEasesEveryOpenedBlock_data() { workspacenotesviewtest::motionRows(); }
    void expandAllEasesEveryOpenedBlock()
    {
        using namespace workspacenotesviewtest;
        QFETCH(bool, reduceMotion);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        rig.model->collapseAll();
        QCOMPARE(rig.view->expandAllButton()->text(), QStringLiteral("Expand all"));
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        const QList<int> opened{1, 2, 3, 11};
        for (int n : opened) {
            NoteDisclosureRow* row = rig.row(n);
            QVERIFY2(row && row->isOpen(), qPrintable(QString::number(n)));
            if (reduceMotion)
                expectAtRest(row);
            else
                expectEntering(row);
            if (QTest::currentTestFailed())
                return;
        }
        // A row made under an opened block shows its chevron turned at once; the rows that were
        // there turn theirs.
        QCOMPARE(rig.row(2)->header()->chevronAngle(), 90.0);
        QCOMPARE(rig.row(1)->header()->chevronAngle() < 90, !reduceMotion);
        for (int n : opened) {
            QTRY_COMPARE(rig.row(n)->contentAppearance(), 1.0);
            expectAtRest(rig.row(n));
        }

        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        QVERIFY(rig.model->expandedBlockIDs().isEmpty());
        QVERIFY(!rig.row(2));
        for (int n : {1, 3, 11}) {
            QVERIFY(!rig.row(n)->isOpen());
            QCOMPARE(rig.row(n)->isLeaving(), !reduceMotion);
        }
        for (int n : {1, 3, 11})
            QTRY_VERIFY(!rig.row(n)->isLeaving() && !rig.row(n)->bodyHost());
    }

    // Expand all over a long document whose every top-level row is made (the learner scrolled to
    // its end): every block opens and can be found, and the document is laid out for all of them,
    // each row below the one before and each body as tall as its text at its own width.
    void expandAllOverEveryMadeRowLaysThemAllOut_data() { workspacenotesviewtest::motionRows(); }
    void expandAllOverEveryMadeRowLaysThemAllOut()
    {
        using namespace workspacenotesviewtest;
        QFETCH(bool, reduceMotion);
        constexpr int sections = 40;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        TovanMotionPreference::shared().setOverride(reduceMotion);
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        QVERIFY(followRowsAbove(document));

        int below = 0;
        for (qsizetype i = 0; i < document->topLevelRows().size(); ++i) {
            NoteDisclosureRow* row = document->topLevelRows()[i];
            QVERIFY2(row->isOpen(), qPrintable(row->block().title));
            QCOMPARE(row->childRows().size(), 3);
            // In order down the document, each where the document says it stands.
            QCOMPARE(document->rowGeometry(i).topLeft(), row->mapTo(document, QPoint(0, 0)));
            QVERIFY2(document->rowGeometry(i).top() >= below, qPrintable(row->block().title));
            below = document->rowGeometry(i).bottom();
            QCOMPARE(row->height(), row->layout()->totalHeightForWidth(row->width()));
            for (NoteDisclosureRow* child : row->childRows()) {
                QVERIFY(child->isOpen());
                QCOMPARE(document->rowFor(child->blockID()), child);
                QCOMPARE(child->width(), child->parentWidget()->width());
                QWidget* body = child->bodyHost();
                QVERIFY(body && body->isVisible());
                QCOMPARE(body->height(), body->heightForWidth(body->width()));
            }
        }
        QVERIFY(document->height() > below);
        QCOMPARE(document->rowFor(id(100 * sections + 3))->block().title, QStringLiteral("Block %1").arg(100 * sections + 3));
        for (NoteDisclosureRow* row : document->topLevelRows())
            QTRY_COMPARE(row->contentAppearance(), 1.0);
    }

    // Expand all at the end of a long document whose every top-level row is made (the learner
    // scrolled there first): the rows on screen open at once and the row at the viewport's top
    // keeps its place; the rows above follow on later turns without moving it, and stand as rows
    // made open at once, and those scrolled to first open before they are drawn. A block above that
    // is focused before they have all followed is centred.
    void expandAllAtTheEndKeepsWhatIsOnScreenStill_data() { workspacenotesviewtest::motionRows(); }
    void expandAllAtTheEndKeepsWhatIsOnScreenStill()
    {
        using namespace workspacenotesviewtest;
        QFETCH(bool, reduceMotion);
        constexpr int sections = 40;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        const QWidget* viewport = rig.view->scrollArea()->viewport();
        const auto atTheEnd = [&] {
            bar->setValue(bar->maximum());
            layOutNow();
        };
        const auto inViewport = [&](const QWidget* row) { return row->mapTo(viewport, QPoint(0, 0)).y(); };
        const auto onScreen = [&](const QWidget* row) {
            return inViewport(row) < viewport->height() && inViewport(row) + row->height() > 0;
        };
        atTheEnd();
        QVERIFY(bar->value() > 0);
        QPointer<NoteDisclosureRow> anchor;
        for (NoteDisclosureRow* row : document->topLevelRows())
            if (!anchor && onScreen(row))
                anchor = row;
        QVERIFY(anchor && anchor != document->topLevelRows().first());
        const int anchorAt = inViewport(anchor);

        TovanMotionPreference::shared().setOverride(reduceMotion);
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        QVERIFY(anchor);
        QCOMPARE(inViewport(anchor), anchorAt);
        for (NoteDisclosureRow* row : document->topLevelRows())
            if (onScreen(row))
                QVERIFY2(row->isOpen() && row->childRows().size() == 3, qPrintable(row->block().title));
        // The rows above have not opened yet.
        QVERIFY(document->waitingCount() > 0);
        QVERIFY(!document->topLevelRows().first()->isOpen());

        QList<int> movedTo;
        QVERIFY(followRowsAbove(document, [&] {
            if (inViewport(anchor) != anchorAt)
                movedTo.append(inViewport(anchor));
        }));
        QCOMPARE(movedTo, QList<int>{});
        for (NoteDisclosureRow* row : document->topLevelRows())
            QTRY_COMPARE(row->contentAppearance(), 1.0);
        expectLaidOutAsOpenedAtOnce(rig, sections);
        if (QTest::currentTestFailed())
            return;

        // Again from the end, a block near the top is focused while the rows above still wait.
        rig.model->collapseAll();
        QVERIFY(followRowsAbove(document));
        atTheEnd();
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        // Scrolled up into rows that still wait: those on screen open before they are drawn.
        bar->setValue(bar->value() - viewport->height());
        QVERIFY(bar->value() > 0);
        for (NoteDisclosureRow* row : document->topLevelRows())
            if (onScreen(row))
                QVERIFY2(row->isOpen() && row->childRows().size() == 3, qPrintable(row->block().title));
        QVERIFY(document->waitingCount() > 1);
        const QUuid target = id(202);
        rig.model->setFocusedBlockID(target);
        const auto centre = [&] {
            NoteDisclosureRow* row = rig.row(202);
            return row ? row->header()->mapTo(viewport, row->header()->rect().center()).y() : -1;
        };
        QTRY_VERIFY2(qAbs(centre() - viewport->height() / 2) < 40, qPrintable(QString::number(centre())));
        QVERIFY(rig.row(202)->header()->isHighlighted());
        QVERIFY(rig.row(200)->isOpen());
    }

    // A row above the viewport that grows as it follows an expand-all moves only the rows after it
    // in its page and the pages after that: no row of another page is moved or resized, so a turn
    // does not cost every made row's geometry (nor squeeze the open rows and stretch them again).
    void aRowThatGrowsMovesOnlyItsPagesRows()
    {
        using namespace workspacenotesviewtest;
        constexpr int sections = 120; // five pages of rows
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollArea* scroll = rig.view->scrollArea();
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        layOutNow();
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        QVERIFY(document->waitingCount() > NotesDocumentView::pageSize * 3);
        struct Touches : QObject {
            QSet<QObject*> touched;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
                    touched.insert(watched);
                return false;
            }
        } touches;
        for (NoteDisclosureRow* row : document->topLevelRows())
            row->installEventFilter(&touches);
        const auto indexOf = [&](QObject* row) { return document->topLevelRows().indexOf(static_cast<NoteDisclosureRow*>(row)); };
        // Turns until one has grown a row of the second page (the nearest ones open first).
        const qsizetype secondPage = NotesDocumentView::pageSize;
        for (int turn = 0; turn < 2000 && !document->topLevelRows()[secondPage + 5]->isOpen(); ++turn) {
            touches.touched.clear();
            const int top = bar->value() - document->mapTo(scroll->widget(), QPoint(0, 0)).y();
            document->refreshWaiting(top, top + scroll->viewport()->height(), [] { return true; });
            layOutNow();
            qsizetype grown = -1;
            for (QObject* row : std::as_const(touches.touched))
                grown = grown < 0 ? indexOf(row) : std::min(grown, indexOf(row));
            if (grown < 0)
                continue;
            for (QObject* row : std::as_const(touches.touched))
                QVERIFY2(indexOf(row) / NotesDocumentView::pageSize == grown / NotesDocumentView::pageSize,
                         qPrintable(QStringLiteral("row %1 moved when row %2 grew").arg(indexOf(row)).arg(grown)));
        }
        QVERIFY(document->topLevelRows()[secondPage + 5]->isOpen());
        QVERIFY(followRowsAbove(document));
        expectLaidOutAsOpenedAtOnce(rig, sections);
    }

    // The rows above wait while the learner holds the scroll bar: opening them would move what is
    // on screen back under the pointer against the drag.
    void rowsAboveWaitWhileTheScrollBarIsHeld()
    {
        using namespace workspacenotesviewtest;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(40);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        layOutNow();
        TovanMotionPreference::shared().setOverride(true);
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        const qsizetype waiting = document->waitingCount();
        QVERIFY(waiting > 0);
        bar->setSliderDown(true);
        const int held = bar->value();
        QVERIFY(!followRowsAbove(document));
        QCOMPARE(document->waitingCount(), waiting);
        QCOMPARE(bar->value(), held);
        bar->setSliderDown(false);
        QTRY_VERIFY(followRowsAbove(document));
    }

    // A row above the viewport follows an expand-all a part a turn: its own opening, then one
    // child row each. Whatever comes while it stands part-way finds it as if it had opened at once:
    // scrolled onto screen it opens wholly before it is drawn, a block in it can be focused, a
    // change to a child it already made is followed, collapse all closes it, and followed on it
    // stands as a row opened at once.
    void rowsAboveOpenAChildRowATurn_data()
    {
        QTest::addColumn<QString>("then");
        for (const char* then : {"followed on", "scrolled onto screen", "focused", "child collapsed", "collapse all"})
            QTest::newRow(then) << QString::fromLatin1(then);
    }
    void rowsAboveOpenAChildRowATurn()
    {
        using namespace workspacenotesviewtest;
        QFETCH(QString, then);
        constexpr int sections = 40;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollArea* scroll = rig.view->scrollArea();
        QScrollBar* bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        layOutNow();
        TovanMotionPreference::shared().setOverride(true);
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        const qsizetype waiting = document->waitingCount();
        QVERIFY(waiting > 0);
        // The nearest row above the viewport is the one that follows first.
        QPointer<NoteDisclosureRow> partial;
        for (NoteDisclosureRow* row : document->topLevelRows())
            if (!row->isOpen())
                partial = row;
        QVERIFY(partial);
        // One part a turn; the row below it keeps its place on screen, as the view keeps it.
        const auto turn = [&] {
            const int top = bar->value() - document->mapTo(scroll->widget(), QPoint(0, 0)).y();
            NoteDisclosureRow* below = document->topLevelRows()[document->topLevelRows().indexOf(partial) + 1];
            const int belowAt = below->mapTo(scroll->viewport(), QPoint(0, 0)).y();
            document->refreshWaiting(top, top + scroll->viewport()->height(), [] { return true; });
            layOutNow();
            bar->setValue(bar->value() + below->mapTo(scroll->viewport(), QPoint(0, 0)).y() - belowAt);
        };
        turn();
        QVERIFY(partial->isOpen());
        QCOMPARE(partial->childRows().size(), 0);
        QVERIFY(partial->body() && partial->body()->isVisible());
        turn();
        QCOMPARE(partial->childRows().size(), 1);
        QVERIFY(partial->childRows().first()->isOpen() && partial->childRows().first()->isVisible());
        QCOMPARE(document->waitingCount(), waiting);

        const int number = partial->block().title.mid(QStringLiteral("Block ").size()).toInt();
        if (then == QLatin1String("scrolled onto screen")) {
            bar->setValue(partial->mapTo(scroll->widget(), QPoint(0, 0)).y());
            QCOMPARE(partial->childRows().size(), 3);
            for (NoteDisclosureRow* child : partial->childRows())
                QVERIFY(child->isOpen() && child->isVisible());
            QCOMPARE(document->waitingCount(), waiting - 1);
        } else if (then == QLatin1String("focused")) {
            rig.model->setFocusedBlockID(id(number + 3));
            const QWidget* viewport = scroll->viewport();
            const auto centre = [&] {
                NoteDisclosureRow* row = rig.row(number + 3);
                return row ? row->header()->mapTo(viewport, row->header()->rect().center()).y() : -1;
            };
            QTRY_VERIFY2(qAbs(centre() - viewport->height() / 2) < 40, qPrintable(QString::number(centre())));
            QVERIFY(rig.row(number + 3)->header()->isHighlighted());
            QCOMPARE(partial->childRows().size(), 3);
        } else if (then == QLatin1String("child collapsed")) {
            const QPointer<NoteDisclosureRow> first = partial->childRows().first();
            rig.model->toggleExpansion(first->blockID());
            layOutNow();
            QVERIFY(followRowsAbove(document));
            QVERIFY(first && !first->isOpen());
            QCOMPARE(partial->childRows().size(), 3);
            QVERIFY(partial->childRows()[1]->isOpen() && partial->childRows()[2]->isOpen());
        } else if (then == QLatin1String("collapse all")) {
            rig.model->collapseAll();
            layOutNow();
            QVERIFY(followRowsAbove(document));
            QVERIFY(partial && !partial->isOpen());
            QCOMPARE(partial->childRows().size(), 0);
            for (NoteDisclosureRow* row : document->topLevelRows())
                QVERIFY2(!row->isOpen(), qPrintable(row->block().title));
        } else {
            turn();
            QCOMPARE(partial->childRows().size(), 2);
            turn();
            QCOMPARE(partial->childRows().size(), 3);
            QCOMPARE(document->waitingCount(), waiting - 1);
            QVERIFY(followRowsAbove(document));
            expectLaidOutAsOpenedAtOnce(rig, sections);
        }
    }

    // Expand all from the top of a long document whose every top-level row was made: only rows
    // near the viewport open, the rest go and are made as the learner scrolls to them, standing
    // where and as tall as rows made open at once; a block far below can still be focused and found.
    void expandAllFromTheTopOpensOnlyRowsNearTheViewport()
    {
        using namespace workspacenotesviewtest;
        constexpr int sections = 40;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        Rig& rig = *made;
        NotesDocumentView* document = rig.view->document();
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QTest::mouseClick(rig.view->expandAllButton(), Qt::LeftButton);
        layOutNow();
        QVERIFY2(document->builtCount() < sections / 2, qPrintable(QString::number(document->builtCount())));
        const QWidget* viewport = rig.view->scrollArea()->viewport();
        const auto bottomInViewport = [&] {
            return document->mapTo(viewport, QPoint(0, document->rowGeometry(document->builtCount() - 1).bottom())).y();
        };
        QVERIFY(bottomInViewport() >= viewport->height()); // the viewport stays filled
        for (NoteDisclosureRow* row : document->topLevelRows())
            QVERIFY(row->isOpen() && row->childRows().size() == 3);

        expectLaidOutAsOpenedAtOnce(rig, sections);
        if (QTest::currentTestFailed())
            return;

        // Back at the top, a block near the end is focused: made, open and scrolled to.
        bar->setValue(0);
        QCoreApplication::processEvents();
        const QSet<QUuid> everyBlock = rig.model->expandedBlockIDs();
        rig.model->collapseAll();
        rig.model->expandAll(everyBlock);
        layOutNow();
        QVERIFY(document->builtCount() < sections);
        rig.model->setFocusedBlockID(id(100 * (sections - 2) + 2));
        NoteDisclosureRow* target = nullptr;
        QTRY_VERIFY((target = rig.row(100 * (sections - 2) + 2)) && target->isOpen());
        const auto centre = [&] {
            NoteDisclosureRow* row = rig.row(100 * (sections - 2) + 2);
            return row ? row->header()->mapTo(viewport, row->header()->rect().center()).y() : -1;
        };
        QTRY_VERIFY2(qAbs(centre() - viewport->height() / 2) < 40, qPrintable(QString::number(centre())));
    }

    // A hidden view cannot tell which rows are near its viewport, and nothing makes rows again
    // until it is scrolled or resized: an expansion change there keeps every made row.
    void expandingWhileHiddenKeepsEveryMadeRow()
    {
        using namespace workspacenotesviewtest;
        constexpr int sections = 40;
        const std::unique_ptr<Rig> made = closedWithEveryRowMade(sections);
        QVERIFY(made);
        NotesDocumentView* document = made->view->document();
        made->view->hide();
        QSet<QUuid> everyBlock;
        for (const NoteBlock& block : sectionsOfThreeQuestions(sections))
            everyBlock.insert(block.id);
        made->model->expandAll(everyBlock);
        QCOMPARE(document->builtCount(), qsizetype(sections));
        made->view->show();
        layOutNow();
        for (NoteDisclosureRow* row : document->topLevelRows())
            QVERIFY(row->isOpen() && row->isVisible());
    }

    void rowMetrics_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("indent");
        QTest::addColumn<int>("chevron");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("above");
        QTest::newRow("root section") << int(tovan::NoteBlockKind::section) << 0 << 0 << 14 << 8 << 4;
        QTest::newRow("nested section") << int(tovan::NoteBlockKind::section) << 2 << 32 << 14 << 8 << 5;
        QTest::newRow("question depth 1") << int(tovan::NoteBlockKind::question) << 1 << 16 << 14 << 8 << 0;
        QTest::newRow("question depth 2") << int(tovan::NoteBlockKind::question) << 2 << 32 << 12 << 6 << 0;
        QTest::newRow("depth 6 like 5") << int(tovan::NoteBlockKind::question) << 6 << 80 << 12 << 6 << 0;
    }
    void rowMetrics()
    {
        QFETCH(int, kind);
        QFETCH(int, depth);
        QFETCH(int, indent);
        QFETCH(int, chevron);
        QFETCH(int, padding);
        QFETCH(int, above);
        const auto m = tovan::NoteRowMetrics::of(tovan::NoteBlockKind(kind), depth);
        QCOMPARE(m.indent, indent);
        QCOMPARE(m.chevronSize, chevron);
        QCOMPARE(m.headerPadding, padding);
        QCOMPARE(m.spaceAbove, above);
    }

    void outlineForModelOrKeyboardFocus()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        NoteDisclosureHeader* header = rig.row(3)->header();
        QVERIFY(!header->isHighlighted());
        rig.model->setFocusedBlockID(id(3));
        QVERIFY(rig.row(3)->header()->isHighlighted());
        rig.model->setFocusedBlockID(std::nullopt);
        QVERIFY(!rig.row(3)->header()->isHighlighted());
        rig.view->activateWindow();
        rig.row(3)->header()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rig.row(3)->header()->isHighlighted());
        QCOMPARE(rig.model->focusedBlockID(), std::nullopt); // keyboard focus leaves the model alone
    }

    // A title of a hundred kilobytes: the header draws and names its first part, ending in "…", at
    // a header's height; the block keeps it whole.
    void aVeryLongTitleShowsItsFirstPart()
    {
        using namespace workspacenotesviewtest;
        QString title;
        while (title.size() < 100 * 1024)
            title += QStringLiteral("The membrane and its pumps ");
        auto blocks = QList<NoteBlock>{section(1, {}, 0), section(2, {}, 1)};
        blocks[0].title = title;
        Rig rig({record(blocks, kCanvasA)});
        QVERIFY(rig.show());
        NoteDisclosureHeader* header = rig.row(1)->header();
        QCOMPARE(header->title(), title);
        QCOMPARE(header->shownTitle(), title.left(NoteDisclosureHeader::shownTitleLength) + QChar(0x2026));
        QCOMPARE(header->accessibleName(),
                 (header->isExpanded() ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + header->shownTitle());
        QVERIFY2(header->height() < 600, qPrintable(QString::number(header->height())));
        // An ordinary title is shown as it is.
        QCOMPARE(rig.row(2)->header()->shownTitle(), rig.row(2)->block().title);
    }

    // A route's block deep in a long document: its notebook shown, the rows made up to it, and it
    // scrolled to the middle one turn later.
    void focusScrollsToTheBlock()
    {
        using namespace workspacenotesviewtest;
        QList<NoteBlock> blocks;
        for (int i = 1; i <= 400; ++i)
            blocks.append(section(i, {}, i));
        blocks.append(question(500, 110));
        Rig rig({record(blocks), record({section(700)}, kCanvasB)}, twoNotebooks(), id(500), {900, 600});
        QVERIFY(rig.show());
        QCOMPARE(rig.model->selectedCanvasID(), std::optional(kCanvasA));
        QVERIFY(rig.view->document()->builtCount() < rig.view->document()->topLevelCount());
        QTRY_VERIFY(rig.view->scrollArea()->verticalScrollBar()->value() > 0);
        NoteDisclosureRow* target = rig.row(500);
        QVERIFY(target);
        const QWidget* viewport = rig.view->scrollArea()->viewport();
        const auto centre = [&] { return target->header()->mapTo(viewport, target->header()->rect().center()).y(); };
        QTRY_VERIFY2(qAbs(centre() - viewport->height() / 2) < 40, qPrintable(QString::number(centre())));
        QVERIFY(target->header()->isHighlighted());
    }

    void rowsAreMadeAsTheyNearTheViewport()
    {
        using namespace workspacenotesviewtest;
        QList<NoteBlock> blocks;
        for (int i = 1; i <= 300; ++i)
            blocks.append(section(i, {}, i));
        Rig rig({record(blocks)}, twoNotebooks(), std::nullopt, {900, 600});
        QVERIFY(rig.show());
        QTest::qWait(50);
        NotesDocumentView* document = rig.view->document();
        const qsizetype first = document->builtCount();
        QVERIFY(first < 300);
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        // Scrolled down as a learner does, a screenful at a time.
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return document->builtCount() > first;
        }());
        QVERIFY(document->builtCount() < 300);
    }

    void marginsAndTableFormByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::addColumn<bool>("compact");
        QTest::newRow("699") << 699 << 32 << true;
        QTest::newRow("700") << 700 << 32 << false;
        QTest::newRow("1099") << 1099 << 32 << false;
        QTest::newRow("1100") << 1100 << 36 << false;
        QTest::newRow("1600") << 1600 << 48 << false;
    }
    void marginsAndTableFormByWidth()
    {
        using namespace workspacenotesviewtest;
        QFETCH(int, width);
        QFETCH(int, margin);
        QFETCH(bool, compact);
        Rig rig(notesOfBoth(), twoNotebooks(), std::nullopt, {width, 700});
        QVERIFY(rig.show());
        QCOMPARE(rig.view->notesColumn()->layout()->contentsMargins().left(), margin);
        QCOMPARE(rig.view->orientationTable()->isCompact(), compact);
    }

    void notebookChangesReloadOnlyForNewIDs()
    {
        using namespace workspacenotesviewtest;
        Rig rig(notesOfBoth());
        QVERIFY(rig.show());
        auto renamed = twoNotebooks();
        renamed[0].title = QStringLiteral("Cell Biology");
        rig.view->setNotebooks(renamed);
        QCOMPARE(rig.repository->requests, 1);
        QCOMPARE(rig.view->filter()->configuration().options.at(0).title, QStringLiteral("Cell Biology"));
        renamed.append(notebook(id(3, 'c'), QStringLiteral("Genetics")));
        rig.view->setNotebooks(renamed);
        QTRY_COMPARE(rig.repository->requests, 2);
        QTRY_COMPARE(rig.view->content(), WorkspaceNotesView::Content::loaded);
    }

    void termsAreSelectablePlainText()
    {
        using namespace workspacenotesviewtest;
        Rig rig({record({block(21, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("<b>alpha</b>, beta, gamma")),
                         section(1)})});
        QVERIFY(rig.show());
        auto* terms = qobject_cast<QLabel*>(rig.view->orientationTable()->valueViews().first());
        QVERIFY(terms);
        QCOMPARE(terms->text(), QStringLiteral("<b>alpha</b>, beta, gamma"));
        QCOMPARE(terms->textFormat(), Qt::PlainText);
        QVERIFY(terms->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(rig.view->orientationTable()->rowDividerCount(), 0);
    }
};

TOVAN_TEST(WorkspaceNotesViewTest)
#include "tst_WorkspaceNotesView.moc"
