#include "JourneyRig.h"

#include "canvas/view/NotebookCanvasView.h"
#include "home/view/HomeDashboardView.h"
#include "ui-kit/TovanTextBlock.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"

using namespace tovan;
using namespace tovan::journey;

// Starting Tovan again against services that have changed since it quit: a backend that forgot the
// session, one that refuses connections, one that hangs. Whatever the place it quit on, the learner
// is never left without a way on.
namespace journeystart {
const QString kArea = QStringLiteral("start");

enum class Place { home, workspace, notebook };

HomeDashboardView* loadedHome(Journey& j)
{
    return j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
}

// Leaves the signed-in window on `place` (fully loaded), which is saved for the next start.
bool goTo(Journey& j, Place place)
{
    WorkspaceListNavigator* navigator = j.workspaces()->navigator();
    switch (place) {
    case Place::home: return loadedHome(j) != nullptr;
    case Place::workspace:
        if (!loadedHome(j))
            return false;
        navigator->openWorkspace(seeded(kJourneyWorkspace), QStringLiteral("Cell Biology"), WorkspaceSection::sources);
        return j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            return v->model()->loaded() && !v->model()->loaded()->refreshing;
        }) != nullptr;
    case Place::notebook:
        if (!loadedHome(j))
            return false;
        j.openLink(notebookLink());
        return j.waitForScreen<NotebookCanvasView>(
                   [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; })
               != nullptr;
    }
    return false;
}

} // namespace journeystart

Q_DECLARE_METATYPE(journeystart::Place)

class JourneyStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Quit on some place, the service forgets every session, start: whichever call meets the
    // refusal first (the tables for the workspace list, the refresh of a token about to lapse),
    // the learner lands on Welcome told "You were signed out. Sign in again.", the account's
    // saved data gone as after a refusal while running, and can sign in again.
    void aForgottenSessionSignsOutAtStart_data()
    {
        using journeystart::Place;
        QTest::addColumn<Place>("place");
        QTest::addColumn<qint64>("tokenLifetime");
        QTest::newRow("home") << Place::home << qint64(3600);
        QTest::newRow("workspace") << Place::workspace << qint64(3600);
        QTest::newRow("notebook") << Place::notebook << qint64(3600);
        // Renewed before anything is shown.
        QTest::newRow("token about to lapse") << Place::home << qint64(30);
    }
    void aForgottenSessionSignsOutAtStart()
    {
        using namespace journeystart;
        QFETCH(Place, place);
        QFETCH(qint64, tokenLifetime);
        Journey j{kArea, [&](standin::StandinServer::Options& o) { o.tokenLifetimeSeconds = tokenLifetime; }};
        QVERIFY(journeySignedIn(j, QStringLiteral("forgotten-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
        QVERIFY(goTo(j, place));
        const QUuid account = *j.account();
        QVERIFY(!j.accountKeys(account).isEmpty());

        QVERIFY(j.restart([&] { j.server.forgetSessions(); }));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), 15000);
        TovanTextBlock* notice = j.authentication()->welcomeScreen()->notice();
        QTRY_VERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("You were signed out. Sign in again."));
        QVERIFY(!j.workspaces());
        QTRY_COMPARE(j.accountKeys(account), QStringList());
        j.shot(QStringLiteral("signed-out"));

        signIn(j, false);
        QVERIFY(j.account());
    }
};

TOVAN_TEST(JourneyStartTest)
#include "tst_JourneyStart.moc"
