/*
 * Checks the step from a destination to what its screen receives, and the way back from a screen's
 * callbacks to a new destination. The first half is tables: destinationArguments() turns a
 * destination into a variant that is compared whole, modelSection() maps sections, and stored
 * settings go through their readers. The second half runs callbacks on a WorkspaceListNavigator
 * built on a NavigatorRig, then compares its current location, history and loading label with the
 * destination expected. The last case follows loading tokens through navigation, readiness and the
 * navigator's destruction.
 */
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/DestinationArguments.h"
#include "app/TovanAppearance.h"
#include "app/WorkspaceListNavigator.h"
#include "foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace destinationargumentstest {
using namespace tovan::test;
using D = HomeDestination;
using Act = std::function<void(WorkspaceListNavigator&)>;

const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
// The ids differ from one another so that a value landing in the wrong field fails the comparison.
const QUuid nb = *uuid::parse(QStringLiteral("dddddddd-0000-4000-8000-000000000004"));
const QUuid nb2 = *uuid::parse(QStringLiteral("dddddddd-0000-4000-8000-000000000005"));
const QUuid item = *uuid::parse(QStringLiteral("eeeeeeee-0000-4000-8000-000000000006"));
const QUuid other = *uuid::parse(QStringLiteral("eeeeeeee-0000-4000-8000-000000000007"));

// Sets only the workspace and the section. A row that expects more, such as a canvas or an export,
// adds it to the result, so the fields it leaves alone are expected at their defaults.
WorkspaceExperienceArguments workspaceArgs(WorkspaceSection section)
{
    WorkspaceExperienceArguments a;
    a.workspaceID = wA;
    a.workspaceName = QStringLiteral("Alpha");
    a.section = section;
    return a;
}

// Used only for the failure message, while the verdict comes from comparing the variants. It
// prints a selection of the fields: for a quiz gap just the draft, so two gaps that differ in an
// id read the same here.
QString describe(const DestinationArguments& a)
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // The branch has to be chosen at compile time, because the lambda is instantiated for
            // each alternative and the members named in one branch don't exist on the others.
            if constexpr (std::is_same_v<T, WorkspaceExperienceArguments>)
                return QStringLiteral("workspace %1 at %2, canvas %3, block %4, source %5, assessment %6, attempt %7, export %8")
                    .arg(v.workspaceName, workspaceSection::rawValue(v.section),
                         v.canvasID ? uuid::lower(*v.canvasID) : "-", v.noteBlockID ? uuid::lower(*v.noteBlockID) : "-",
                         v.sourceID ? uuid::lower(*v.sourceID) : "-", v.assessmentID ? uuid::lower(*v.assessmentID) : "-",
                         v.attemptID ? uuid::lower(*v.attemptID) : "-",
                         v.exportDestination ? exportDestination::rawValue(*v.exportDestination) : "-");
            else if constexpr (std::is_same_v<T, NotebookCanvasArguments>)
                return QStringLiteral("canvas %1, question %2, principle %3")
                    .arg(uuid::lower(v.notebookID), v.initialQuestionID ? uuid::lower(*v.initialQuestionID) : "-",
                         v.initialPrincipleID ? uuid::lower(*v.initialPrincipleID) : "-");
            else if constexpr (std::is_same_v<T, QuizGapComposerArguments>)
                return QStringLiteral("quiz gap, draft %1").arg(v.initialDraft);
            else
                return QStringLiteral("directory");
        },
        a);
}

// Wraps a destination as a location, the type the navigator's current() is compared with.
TovanNavigationLocation at(const D& d) { return TovanNavigationLocation::to(d); }
} // namespace destinationargumentstest

// Qt Test stores table columns as metatypes, so the types used in addColumn and QFETCH are
// declared here, at global scope and ahead of the class that uses them.
Q_DECLARE_METATYPE(tovan::HomeDestination)
Q_DECLARE_METATYPE(tovan::DestinationArguments)
Q_DECLARE_METATYPE(destinationargumentstest::Act)
Q_DECLARE_METATYPE(tovan::WorkspaceSection)
Q_DECLARE_METATYPE(std::optional<QString>)

class DestinationArgumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachDestinationGoesToItsBuilder_data()
    {
        using namespace destinationargumentstest;
        QTest::addColumn<D>("destination");
        QTest::addColumn<DestinationArguments>("expected");
        const QString name = QStringLiteral("Alpha");

        QTest::newRow("workspace without a section opens the overview")
            << D::workspace(wA, name) << DestinationArguments(workspaceArgs(WorkspaceSection::overview));
        QTest::newRow("workspace at Review") << D::workspace(wA, name, WorkspaceSection::review)
                                             << DestinationArguments(workspaceArgs(WorkspaceSection::review));
        // Media passes through unchanged at this stage. The switch to the overview happens later,
        // in modelSection(), which has its own table below.
        QTest::newRow("workspace at Media is asked for as Media")
            << D::workspace(wA, name, WorkspaceSection::media) << DestinationArguments(workspaceArgs(WorkspaceSection::media));
        // The block id goes with its canvas id: the destination names both, and both must reach
        // the arguments.
        auto note = workspaceArgs(WorkspaceSection::notes);
        note.canvasID = nb;
        note.noteBlockID = item;
        QTest::newRow("workspace at one note block") << D::workspace(wA, name, WorkspaceSection::notes, nb, item)
                                                     << DestinationArguments(note);
        auto source = workspaceArgs(WorkspaceSection::sources);
        source.sourceID = item;
        QTest::newRow("source opens Sources presenting it") << D(D::Source{wA, name, item}) << DestinationArguments(source);
        // One object serves two rows. The first row has already taken its copy when attemptID is
        // set below, so it still expects no attempt.
        auto assessment = workspaceArgs(WorkspaceSection::quizzes);
        assessment.assessmentID = item;
        QTest::newRow("assessment opens Quizzes") << D(D::Assessment{wA, name, item, std::nullopt})
                                                  << DestinationArguments(assessment);
        assessment.attemptID = other;
        QTest::newRow("assessment with its attempt") << D(D::Assessment{wA, name, item, other})
                                                     << DestinationArguments(assessment);
        // An export has no section of its own, so the expected section is the overview and the
        // export travels beside it.
        auto anki = workspaceArgs(WorkspaceSection::overview);
        anki.exportDestination = TovanExportDestination::anki;
        QTest::newRow("export opens the overview with the export pending")
            << D(D::WorkspaceExport{wA, name, TovanExportDestination::anki}) << DestinationArguments(anki);
        auto guide = workspaceArgs(WorkspaceSection::overview);
        guide.exportDestination = TovanExportDestination::studyGuide;
        QTest::newRow("study guide export") << D(D::WorkspaceExport{wA, name, TovanExportDestination::studyGuide})
                                            << DestinationArguments(guide);

        // The last two slots are the question and the principle to focus. The three rows leave
        // both empty, fill the first, then fill the second, so a mix-up of question and principle
        // would show.
        QTest::newRow("notebook focuses nothing") << D(D::NotebookCanvas{wA, nb})
                                                  << DestinationArguments(NotebookCanvasArguments{wA, nb, {}, {}});
        QTest::newRow("question focuses the question")
            << D(D::Question{wA, nb, item}) << DestinationArguments(NotebookCanvasArguments{wA, nb, item, {}});
        QTest::newRow("principle focuses the principle")
            << D(D::Principle{wA, nb, item}) << DestinationArguments(NotebookCanvasArguments{wA, nb, {}, item});

        // The ids differ and one optional is left empty, so the row also shows that an absent id
        // stays absent and its neighbours don't shift.
        QTest::newRow("quiz gap hands its draft as the initial draft")
            << D(D::QuizGap{wA, name, nb, item, other, std::nullopt, QStringLiteral("Why do cells divide?")})
            << DestinationArguments(QuizGapComposerArguments{wA, name, nb, item, other, std::nullopt,
                                                             QStringLiteral("Why do cells divide?")});
        QTest::newRow("directory") << D::workspaces() << DestinationArguments(DirectoryArguments{});
        // Never shown as a place: it opens the popup, and is stored as the directory.
        QTest::newRow("new workspace") << D::newWorkspace() << DestinationArguments(DirectoryArguments{});
    }
    void eachDestinationGoesToItsBuilder()
    {
        using namespace destinationargumentstest;
        QFETCH(D, destination);
        QFETCH(DestinationArguments, expected);
        // The function is called directly, without a navigator, so a failure here points at the
        // mapping and not at navigation.
        const DestinationArguments actual = destinationArguments(destination);
        QVERIFY2(actual == expected, qPrintable(describe(actual) + " != " + describe(expected)));
    }

    void theWorkspaceModelOpensMediaAtTheOverview_data()
    {
        QTest::addColumn<WorkspaceSection>("asked");
        QTest::addColumn<WorkspaceSection>("opened");
        // Rows come from allCases(), so a section added there is tested without a change here and
        // is expected to open as itself.
        for (const WorkspaceSection s : workspaceSection::allCases())
            QTest::newRow(qPrintable(workspaceSection::rawValue(s)))
                << s << (s == WorkspaceSection::media ? WorkspaceSection::overview : s);
    }
    void theWorkspaceModelOpensMediaAtTheOverview()
    {
        using namespace destinationargumentstest;
        QFETCH(WorkspaceSection, asked);
        QFETCH(WorkspaceSection, opened);
        QCOMPARE(workspaceArgs(asked).modelSection(), opened);
    }

    void storedScreenSettings_data()
    {
        QTest::addColumn<QString>("key");
        // An empty optional means that the key is never written, so those rows show the reader's
        // fallback: "topLeft" for the placement and "system" for the appearance.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("read");
        const QString placement = storedScreenSettings::modeRailPlacementKey;
        QTest::newRow("no placement") << placement << std::optional<QString>() << QStringLiteral("topLeft");
        QTest::newRow("placement stored") << placement << std::optional(QStringLiteral("bottomRight"))
                                          << QStringLiteral("bottomRight");
        // The reader returns the raw text without checking it, so "sideways" comes back as
        // "sideways" and not as the fallback.
        QTest::newRow("unknown placement is the canvas's to judge")
            << placement << std::optional(QStringLiteral("sideways")) << QStringLiteral("sideways");
        QTest::newRow("no appearance") << appearance::kDefaultsKey << std::optional<QString>() << QStringLiteral("system");
        QTest::newRow("dark") << appearance::kDefaultsKey << std::optional(QStringLiteral("dark")) << QStringLiteral("dark");
    }
    void storedScreenSettings()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, read);
        // A new folder for each row keeps one row's stored value from reaching the next, which
        // matters most for the rows that expect a fallback.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
        if (stored)
            defaults.setValue(key, *stored);
        // The row's key also picks the reader, since the two settings are read by different
        // functions.
        const QString value = key == appearance::kDefaultsKey ? appearance::storedRawValue(defaults)
                                                              : storedScreenSettings::modeRailPlacementRaw(defaults);
        QCOMPARE(value, read);
    }

    void screenCallbacks_data()
    {
        using namespace destinationargumentstest;
        // The callback is stored as a function of the navigator because the table is filled before
        // any navigator exists.
        QTest::addColumn<Act>("act");
        QTest::addColumn<D>("reached");
        const QString name = QStringLiteral("Alpha");
        // The name is captured by copy, as this function has returned by the time the row runs.
        // The ids are namespace constants and need no capture.
        QTest::newRow("navigateToSources") << Act([name](WorkspaceListNavigator& n) {
            n.workspaceScreenActions(wA, name).navigateToSources();
        }) << D::workspace(wA, name, WorkspaceSection::sources);
        QTest::newRow("exploreGap without a root question or a gap id") << Act([name](WorkspaceListNavigator& n) {
            n.workspaceScreenActions(wA, name).exploreGap(QuizGapAction{std::nullopt, other, nb, std::nullopt, "Why?"});
        }) << D(D::QuizGap{wA, name, nb, std::nullopt, other, std::nullopt, QStringLiteral("Why?")});
        // The action and the destination order their ids differently: item moves from first to
        // sixth place and other from second to fifth, while nb and nb2 stay third and fourth. Four
        // distinct ids make a swap visible.
        QTest::newRow("exploreGap with both") << Act([name](WorkspaceListNavigator& n) {
            n.workspaceScreenActions(wA, name).exploreGap(QuizGapAction{item, other, nb, nb2, "How?"});
        }) << D(D::QuizGap{wA, name, nb, nb2, other, item, QStringLiteral("How?")});
        QTest::newRow("openWorkspace(section:)") << Act([name](WorkspaceListNavigator& n) {
            n.openWorkspaceAction(wA, name)(WorkspaceSection::review);
        }) << D::workspace(wA, name, WorkspaceSection::review);
        // The gap passed in only says which screen the actions belong to; it is never navigated
        // to, so the history still ends with two entries.
        QTest::newRow("backToAssessments") << Act([name](WorkspaceListNavigator& n) {
            const D gap = D::QuizGap{wA, name, nb, std::nullopt, other, std::nullopt, ""};
            n.quizGapComposerActions(wA, name, gap).backToAssessments();
        }) << D::workspace(wA, name, WorkspaceSection::quizzes);
        // The workspace id comes from the canvas's actions and the name from the call, which is
        // why wA appears with "Renamed".
        QTest::newRow("openWorkspaceSection stays in the canvas's workspace") << Act([](WorkspaceListNavigator& n) {
            n.canvasScreenActions(wA, D::NotebookCanvas{wA, nb}).openWorkspaceSection("Renamed", WorkspaceSection::notes);
        }) << D::workspace(wA, QStringLiteral("Renamed"), WorkspaceSection::notes);
        // The question opened has another notebook and another id than the one the actions were
        // made for; only the workspace carries over.
        QTest::newRow("openNotebookQuestion opens it within the workspace") << Act([](WorkspaceListNavigator& n) {
            n.canvasScreenActions(wA, D::Question{wA, nb, item}).openNotebookQuestion(nb2, other);
        }) << D(D::Question{wA, nb2, other});
    }
    void screenCallbacks()
    {
        using namespace destinationargumentstest;
        QFETCH(Act, act);
        QFETCH(D, reached);
        NavigatorRig rig;
        WorkspaceListNavigator navigator(rig.services(), {kUser, "Ada", "ada"});
        act(navigator);
        QCOMPARE(navigator.current(), at(reached));
        // One entry was there at the start and the callback added one, so a callback that
        // navigated twice, or not at all, fails here.
        QCOMPARE(navigator.history().entries.size(), 2);
        // The label must name the destination reached, which ties the loading display to the same
        // navigation.
        QCOMPARE(rig.routeLoading->label(), WorkspaceListNavigator::loadingLabel(reached));
    }

    void readyActionsEndTheirOwnCapsule()
    {
        using namespace destinationargumentstest;
        NavigatorRig rig;
        // Held by pointer so that it can be destroyed before the test ends, while the actions
        // taken from it are still around.
        auto navigator = std::make_unique<WorkspaceListNavigator>(rig.services(), WorkspaceListNavigator::Account{kUser, "Ada", "ada"});
        const D canvas = D::NotebookCanvas{wA, nb};
        const D gap = D::QuizGap{wA, "Alpha", nb, std::nullopt, other, std::nullopt, ""};
        navigator->navigate(canvas);
        const auto canvasReady = navigator->canvasScreenActions(wA, canvas).onReady;
        // Taken before the gap is navigated to, and called twice below. The first call finds no
        // token and the second ends one, so the token is looked up at the call and not when the
        // action is made.
        const auto gapAppears = navigator->quizGapComposerActions(wA, "Alpha", gap).onAppear;
        gapAppears(); // no capsule was begun for it: nothing
        // The canvas's token must still be the current one: a screen that appears may not end the
        // loading of another.
        QCOMPARE(rig.routeLoading->currentToken(), navigator->loadingToken(canvas));
        canvasReady();
        // The navigator lets go of its token at once, while the loading display still has a
        // completion pending, as the next check shows.
        QVERIFY(!navigator->loadingToken(canvas));
        QVERIFY(rig.routeLoading->hasPendingCompletion());
        // Starts a second loading while the first one's completion is pending; the gap must still
        // get a token that its own action can end.
        navigator->navigate(gap);
        gapAppears();
        QVERIFY(!navigator->loadingToken(gap));
        // Actions that outlive the account's navigation do nothing.
        const auto sources = navigator->workspaceScreenActions(wA, "Alpha").navigateToSources;
        // Nothing is left to compare after this, so the case rests on both calls returning
        // normally with their navigator destroyed.
        navigator.reset();
        sources();
        canvasReady();
    }
};

TOVAN_TEST(DestinationArgumentsTest)
#include "tst_DestinationArguments.moc"
