/*
 * Checks how a navigation location maps to a screen kind, and what the screen builder returns when
 * its services are not complete. The data function stores its locations in one shared list and
 * puts only their indexes in the table, so the test body finds each location again by index. The
 * remaining tests go over the kinds' names and build one screen from a bundle that lacks a single
 * factory. The bundle test needs a build with QT_NO_DEBUG and is skipped otherwise.
 */
#include "ScreenServicesRig.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/WorkspaceListNavigator.h"
#include "app/destinations/DestinationScreens.h"

#include <QSet>
#include <QTest>

using namespace tovan;

namespace destinationscreenstest {
using D = HomeDestination;
using K = DestinationScreenKind;

const QUuid kW = QUuid::fromString(QStringLiteral("5eed0002-0000-4000-8000-000000000001"));
const QUuid kN = QUuid::fromString(QStringLiteral("5eed0003-0000-4000-8000-000000000001"));
// Serves in turn as a question, principle, source and assessment id; the rows below differ by the
// destination's type, not by this value.
const QUuid kQ = QUuid::fromString(QStringLiteral("5eed0005-0000-4000-8000-000000000001"));

// The rows' places, named by index: a location is no test column type.
QList<TovanNavigationLocation>& places()
{
    // Lives until the process ends and is only appended to, so an index handed out while the rows
    // are built still points at the same location when the test body runs.
    static QList<TovanNavigationLocation> list;
    return list;
}

// Returns the index of the location just appended: the first call on an empty list gives 0, the
// next gives 1.
int at(const TovanNavigationLocation& location)
{
    places().append(location);
    return int(places().size() - 1);
}

int at(const D& destination)
{
    return at(TovanNavigationLocation::to(destination));
}

class DestinationScreensTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every destination and every workspace section reaches one row of the table.
    void everyPlaceHasARow_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("kind");
        QTest::newRow("home") << at(TovanNavigationLocation::home()) << int(K::home);
        QTest::newRow("directory") << at(D::workspaces()) << int(K::directory);
        QTest::newRow("workspace") << at(D::workspace(kW, QStringLiteral("Biology"))) << int(K::workspaceOverview);
        const QList<QPair<WorkspaceSection, K>> sections{{WorkspaceSection::overview, K::workspaceOverview},
                                                         {WorkspaceSection::sources, K::workspaceSources},
                                                         {WorkspaceSection::notes, K::workspaceNotes},
                                                         {WorkspaceSection::review, K::workspaceReview},
                                                         {WorkspaceSection::quizzes, K::workspaceQuizzes},
                                                         {WorkspaceSection::media, K::workspaceMedia}};
        // Compares counts only. Six pairs are listed, so a seventh section in allCases() fails
        // here and ends the data function before the rows below are added.
        QCOMPARE(sections.size(), workspaceSection::allCases().size());
        for (const auto& [section, kind] : sections)
            QTest::newRow(qPrintable(QStringLiteral("section ") + workspaceSection::rawValue(section)))
                << at(D::workspace(kW, QStringLiteral("Biology"), section)) << int(kind);
        QTest::newRow("notebook") << at(D::NotebookCanvas{kW, kN}) << int(K::notebookCanvas);
        // Question and principle open inside the notebook, so three destination types share the
        // one notebookCanvas kind.
        QTest::newRow("question") << at(D::Question{kW, kN, kQ}) << int(K::notebookCanvas);
        QTest::newRow("principle") << at(D::Principle{kW, kN, kQ}) << int(K::notebookCanvas);
        QTest::newRow("source") << at(D::Source{kW, QStringLiteral("Biology"), kQ}) << int(K::workspaceSources);
        QTest::newRow("assessment") << at(D::Assessment{kW, QStringLiteral("Biology"), kQ, std::nullopt}) << int(K::workspaceQuizzes);
        // An export has no kind of its own and lands on the workspace overview, as the source and
        // assessment rows land on their sections.
        QTest::newRow("export") << at(D::WorkspaceExport{kW, QStringLiteral("Biology")}) << int(K::workspaceOverview);
        QTest::newRow("quiz gap") << at(D::QuizGap{kW, QStringLiteral("Biology"), kN, std::nullopt, kQ, std::nullopt, QString()})
                                  << int(K::quizGapComposer);
        QTest::newRow("new workspace") << at(D::newWorkspace()) << int(K::directory);
    }

    void everyPlaceHasARow()
    {
        QFETCH(int, place);
        QFETCH(int, kind);
        QCOMPARE(int(destinationScreens::kindOf(places().at(place))), kind);
        // Guards the next test too: a kind missing from allKinds() would never have its name
        // checked there.
        QVERIFY(destinationScreens::allKinds().contains(K(kind)));
    }

    // Each row names the screen it stands for, so two screens never read alike.
    void everyRowNamesItsScreen()
    {
        QSet<QString> names;
        for (K kind : destinationScreens::allKinds()) {
            const QString name = destinationScreens::screenName(kind);
            QVERIFY(!name.isEmpty());
            // The lookup has to come before the insert, or every name would count as its own
            // duplicate.
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
        }
    }

    // The environment hands the bundle whole; a partial one is a programming error: it is said,
    // and the screen is left empty instead of a builder reaching through a missing service.
    void aPartialBundleLeavesTheScreenEmpty()
    {
#ifndef QT_NO_DEBUG
        QSKIP("A debug build stops at the assertion.");
#endif
        test::NavigatorRig rig;
        WorkspaceListNavigator navigator(rig.services(), {test::kUser, "Ada", "ada"});
        test::ScreenServicesRig screens;
        DestinationScreenServices whole = screens.services();
        whole.workspaces = rig.model.get();
        whole.homeCache = rig.cache.get();
        whole.homeRepository = &rig.home;
        // The control step: the bundle is complete here, so the one factory removed below is what
        // makes the copy incomplete.
        QVERIFY(whole.isComplete());
        DestinationScreenServices partial = whole;
        partial.canvas.makeCanvasRepository = nullptr;
        QVERIFY(!partial.isComplete());
        const auto location = TovanNavigationLocation::to(D::NotebookCanvas{kW, kN});
        const DestinationArguments arguments = destinationArguments(*location.destination);
        // Must be set before the builder runs; Qt Test fails the test if this exact message never
        // arrives.
        QTest::ignoreMessage(QtCriticalMsg, "Destination screen services are incomplete; the Notebook screen is left empty.");
        std::unique_ptr<QWidget> empty(makeDestinationScreen({location, arguments, navigator, partial, nullptr}));
        // The builder still returns a widget rather than null, and an empty one has no children.
        QVERIFY(empty);
        QVERIFY(empty->children().isEmpty());
    }
};

TOVAN_TEST(DestinationScreensTest)

} // namespace destinationscreenstest

#include "tst_DestinationScreens.moc"
