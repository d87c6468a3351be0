#include "AccessibleEventRecorder.h"
#include "FailingDisk.h"
#include "FocusIndicatorContrast.h"
#include "JourneyRig.h"
#include "JourneyQuizSteps.h"

#include "app/AppEnvironment.h"
#include "app/TovanAppearance.h"
#include "app/TovanRouteNotice.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "foundation/UnsentTextStore.h"
#include "platform/supabase/SupabaseAuthClient.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/HomeDashboardSections.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/TovanGlobalHeader.h"
#include "settings/view/TovanSettingsAccountSection.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanTextBlock.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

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

// The global header of the screen shown, when one is on screen.
TovanGlobalHeader* shownHeader(Journey& j)
{
    QWidget* screen = j.workspaces() ? j.workspaces()->currentScreen() : nullptr;
    if (!screen)
        return nullptr;
    for (TovanGlobalHeader* header : screen->findChildren<TovanGlobalHeader*>())
        if (header->isVisible())
            return header;
    return nullptr;
}

// The screen as it stands at the three window sizes, light and dark; the window keeps its size.
void pictureEverySize(Journey& j, const QString& name)
{
    const QSize before = j.app->window()->size();
    const QString scheme = TovanAppearanceSetting::shared().rawValue();
    for (const QString& look : {QStringLiteral("light"), QStringLiteral("dark")}) {
        TovanAppearanceSetting::shared().setRawValue(look);
        for (const QSize size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)}) {
            j.app->window()->resize(size);
            j.shot(QStringLiteral("%1-%2x%3-%4").arg(name).arg(size.width()).arg(size.height()).arg(look));
        }
    }
    TovanAppearanceSetting::shared().setRawValue(scheme);
    j.app->window()->resize(before);
}

// The failed or waiting screen of `place` once it shows; null otherwise.
QWidget* screenOf(Journey& j, Place place, const std::function<bool(QWidget*)>& ready)
{
    switch (place) {
    case Place::home: return j.waitForScreen<HomeDashboardView>([&](HomeDashboardView* v) { return ready(v); }, 20000);
    case Place::workspace:
        return j.waitForScreen<WorkspaceExperienceView>([&](WorkspaceExperienceView* v) { return ready(v); }, 20000);
    case Place::notebook:
        return j.waitForScreen<NotebookCanvasView>([&](NotebookCanvasView* v) { return ready(v); }, 20000);
    }
    return nullptr;
}

bool failed(QWidget* screen)
{
    if (auto* w = qobject_cast<WorkspaceExperienceView*>(screen))
        return w->layout() == WorkspaceExperienceView::Layout::failed;
    if (auto* c = qobject_cast<NotebookCanvasView*>(screen))
        return c->content() == NotebookCanvasView::Content::failed;
    return false;
}

// The screen's page that says Tovan is still waiting, once it says so.
ServiceWaitPage* stillWaiting(QWidget* screen)
{
    for (ServiceWaitPage* page : screen->findChildren<ServiceWaitPage*>())
        if (page->isVisible() && page->showsStillWaiting())
            return page;
    return nullptr;
}

// Home shows the account's saved dashboard under a notice that ends with its date.
bool savedHomeShown(Journey& j, const QString& noticeStart)
{
    return QTest::qWaitFor(
        [&] {
            auto* home = j.workspaces() ? qobject_cast<HomeDashboardView*>(j.workspaces()->currentScreen()) : nullptr;
            return home && home->shownState() == QLatin1String("loaded") && home->banner()
                   && home->banner()->message().startsWith(noticeStart)
                   && home->banner()->message().contains(QStringLiteral(" Showing saved content from "));
        },
        journeyPatience);
}

// From the header: Settings opens and closes; Home shows the saved Home; Settings there signs out.
void everyWayOn(Journey& j, TovanGlobalHeader* header, const QString& homeNotice)
{
    QTest::mouseClick(header->settingsButton(), Qt::LeftButton);
    QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
    QTest::keyClick(j.workspaces()->settingsDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!j.workspaces()->settingsDialog());
    // Faded out and gone, so the pictures after show no trace of it.
    QTRY_VERIFY(j.workspaces()->findChildren<TovanSettingsDialog*>().isEmpty());
    QTRY_VERIFY(!j.workspaces()->isContentBlurred());
    QVERIFY(j.app->quitAction()->isEnabled());

    QTest::mouseClick(header->homeButton(), Qt::LeftButton);
    QVERIFY(savedHomeShown(j, homeNotice));
    QVERIFY(j.routeSettled());
    j.shot(QStringLiteral("saved-home"));

    TovanGlobalHeader* homeHeader = shownHeader(j);
    QVERIFY(homeHeader);
    QTest::mouseClick(homeHeader->settingsButton(), Qt::LeftButton);
    QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
    QTest::mouseClick(j.workspaces()->settingsDialog()->view()->accountSection()->signOutButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
}

} // namespace journeystart

Q_DECLARE_METATYPE(journeystart::Place)

class JourneyStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Quit on some place, the service forgets every session, start once the token has lapsed:
    // whichever way the lapse is met (the backend refusing the token, the renewal of a token about
    // to lapse), the refresh is refused and the learner lands on Welcome told "You were signed
    // out. Sign in again.", the account's saved data gone as after a refusal while running, and
    // can sign in again.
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

        QVERIFY(j.restart([&] {
            j.server.forgetSessions();
            // The tables and the backend take an unexpired token of a forgotten session; the one
            // the stored session holds has lapsed meanwhile on the service's clock.
            if (tokenLifetime > SupabaseAuthClient::refreshMarginSeconds)
                j.server.expireAccessTokens();
        }));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        TovanTextBlock* notice = j.authentication()->welcomeScreen()->notice();
        QTRY_VERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("You were signed out. Sign in again."));
        QVERIFY(!j.workspaces());
        QTRY_COMPARE(j.accountKeys(account), QStringList());
        j.shot(QStringLiteral("signed-out"));

        signIn(j, false);
        QVERIFY(j.account());
    }

    // The service forgets the session while its token is still good: the tables and the backend go
    // on answering, and the first call to the auth service's user (a new name saved in Settings)
    // meets 403 session_not_found, which signs the learner out as a refused refresh does.
    void aForgottenSessionEndsAtTheUserCall()
    {
        using namespace journeystart;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("forgotten-user-call")));
        QVERIFY(loadedHome(j));
        j.server.forgetSessions();
        QVERIFY(goTo(j, Place::notebook));
        QVERIFY(j.workspaces());

        QVERIFY(openTovanSettings::perform(j.workspaces()->currentScreen()));
        QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
        TovanSettingsAccountSection* account = j.workspaces()->settingsDialog()->view()->accountSection();
        account->nameField()->selectAll();
        QTest::keyClicks(account->nameField(), QStringLiteral("Ada Byron"));
        QTest::keyClick(account->nameField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        TovanTextBlock* notice = j.authentication()->welcomeScreen()->notice();
        QTRY_VERIFY(!notice->isHidden());
        QCOMPARE(notice->text(), QStringLiteral("You were signed out. Sign in again."));
        signIn(j, false);
        QVERIFY(j.account());
    }

    // The service ends the session while the learner's words are on their way: a question sent
    // from the composer, a short answer sent with "Check answer". Signed out, the learner signs in
    // again and finds the words where they were typed; when another account signs in first, they
    // are gone for good.
    void typedTextOutlivesAForcedSignOut_data()
    {
        QTest::addColumn<bool>("quiz");
        QTest::addColumn<bool>("anotherAccountFirst");
        QTest::newRow("question, same account") << false << false;
        QTest::newRow("question, another account first") << false << true;
        QTest::newRow("answer, same account") << true << false;
        QTest::newRow("answer, another account first") << true << true;
    }
    void typedTextOutlivesAForcedSignOut()
    {
        using namespace journeystart;
        QFETCH(bool, quiz);
        QFETCH(bool, anotherAccountFirst);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("typed-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u',')));
        j.app->window()->resize(1600, 1000);
        const QUuid account = *j.account();
        const QString typed = quiz ? QStringLiteral("oxygen") : QStringLiteral("Where does glycolysis happen?");

        // The service forgets the session; the call the words go out with meets the lapsed token,
        // and the refresh is refused.
        const auto endTheSession = [&] {
            j.server.forgetSessions();
            QVERIFY(j.server.failNext(quiz ? QStringLiteral("POST /v1/quizzes/{id}/responses") : QStringLiteral("POST /v1/questions"),
                                      {.status = 401}));
        };
        if (quiz) {
            QuizSessionView* session = openSeededQuizAtItem2(j);
            QVERIFY(session);
            QTest::keyClicks(session->itemCard()->editor(), typed);
            endTheSession();
            QTest::mouseClick(session->checkButton(), Qt::LeftButton);
        } else {
            QVERIFY(goTo(j, Place::notebook));
            auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
            QVERIFY(canvas);
            NotebookCanvasComposerCard* composer = canvas->composer()->card();
            composer->textField()->setFocus();
            QTest::keyClicks(composer->textField(), typed);
            endTheSession();
            QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QCOMPARE(j.authentication()->welcomeScreen()->notice()->text(), QStringLiteral("You were signed out. Sign in again."));

        if (anotherAccountFirst) {
            j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
            signIn(j, false);
            QVERIFY(j.account() && *j.account() != account);
            QVERIFY(j.environment->unsentText() && !j.environment->unsentText()->holds(account));
            QVERIFY(loadedHome(j));
            signOutInSettings(j);
            j.server.setNextAccount(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner"));
        }
        signIn(j, false);
        QCOMPARE(j.account(), std::optional(account));
        const QString expected = anotherAccountFirst ? QString() : typed;
        if (quiz) {
            QuizSessionView* session = openSeededQuizAtItem2(j);
            QVERIFY(session);
            QTRY_COMPARE(session->itemCard()->editor()->toPlainText(), expected);
        } else {
            QVERIFY(goTo(j, Place::notebook));
            auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
            QVERIFY(canvas);
            QTRY_COMPARE(canvas->composer()->card()->textField()->toPlainText(), expected);
            QCOMPARE(canvas->model().composerText(), expected);
        }
        j.shot(QStringLiteral("given-back"));
    }

    // A question typed in the notebook's composer and not sent: the notebook left for Home by its
    // link and opened again has it back; Tovan quit with more typed a moment before and started
    // again comes back on the notebook with all of it, read from the account's file. The learner's
    // own sign-out removes that file: nothing comes back for the account signed in next, nor for
    // the first when it returns.
    void aComposerDraftOutlivesLeavingAndQuitting()
    {
        using namespace journeystart;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("composer-draft")));
        j.app->window()->resize(1600, 1000);
        const QUuid account = *j.account();
        const QString file = j.environment->unsentText()->filePath(account);
        const QString typed = QStringLiteral("Where does glycolysis happen?");
        const auto canvasShown = [&j] {
            return j.waitForScreen<NotebookCanvasView>(
                [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        };
        const auto composerText = [](NotebookCanvasView* canvas) {
            return canvas->composer()->card()->textField()->toPlainText();
        };

        QVERIFY(goTo(j, Place::notebook));
        NotebookCanvasView* canvas = canvasShown();
        QVERIFY(canvas);
        canvas->composer()->card()->textField()->setFocus();
        QTest::keyClicks(canvas->composer()->card()->textField(), typed);
        j.openLink(QStringLiteral("tovan://home"));
        QVERIFY(loadedHome(j));
        QTRY_VERIFY(j.environment->unsentText()->holds(account));
        QTRY_VERIFY(QFile::exists(file));

        QVERIFY(goTo(j, Place::notebook));
        canvas = canvasShown();
        QVERIFY(canvas);
        QCOMPARE(composerText(canvas), typed);
        QCOMPARE(canvas->model().composerText(), typed);
        QVERIFY(!j.environment->unsentText()->holds(account));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("draft-back"));

        canvas->composer()->card()->textField()->setFocus();
        QTest::keyClick(canvas->composer()->card()->textField(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(canvas->composer()->card()->textField(), QStringLiteral(" And why there?"));
        QVERIFY(j.restart());
        canvas = canvasShown();
        QVERIFY(canvas);
        QCOMPARE(composerText(canvas), typed + QStringLiteral(" And why there?"));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("draft-after-quit"));

        j.openLink(QStringLiteral("tovan://home"));
        QVERIFY(loadedHome(j));
        QTRY_VERIFY(QFile::exists(file));
        signOutInSettings(j);
        QTRY_VERIFY(!QFile::exists(file));
        QVERIFY(!j.environment->unsentText()->holds(account));

        j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
        signIn(j, false);
        QVERIFY(j.account() && *j.account() != account);
        QVERIFY(!j.environment->unsentText()->holds(account) && !j.environment->unsentText()->holds(*j.account()));
        QVERIFY(loadedHome(j));
        signOutInSettings(j);
        j.server.setNextAccount(QStringLiteral("learner@tovan.test"), QStringLiteral("Ada Learner"));
        QVERIFY(j.restart());
        signIn(j, false);
        QCOMPARE(j.account(), std::optional(account));
        QVERIFY(goTo(j, Place::notebook));
        canvas = canvasShown();
        QVERIFY(canvas);
        QCOMPARE(composerText(canvas), QString());
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A question typed in a notebook on a disk that refuses writes: leaving the notebook tells the
    // learner it lasts only until Tovan quits, and closing the window asks before it is lost. Keep
    // Tovan Open (the default, and Escape) keeps the window and the text; Quit Anyway quits.
    void unsentTextOnADiskThatRefusesWritesIsToldAndAskedAtQuit()
    {
        using namespace journeystart;
        using namespace tovan::test::failingdisk;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("unsent-not-saved")));
        const QString typed = QStringLiteral("Where does glycolysis happen?");
        QVERIFY(goTo(j, Place::notebook));
        auto* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        const QUuid account = *j.account();

        DiskScope disk;
        Disk::room = 0; // a full disk
        canvas->composer()->card()->textField()->setFocus();
        QTest::keyClicks(canvas->composer()->card()->textField(), typed);
        j.openLink(QStringLiteral("tovan://home"));
        QVERIFY(loadedHome(j));
        QTRY_VERIFY(j.environment->unsentText()->holds(account));
        TovanRouteNotice* notice = nullptr;
        QTRY_VERIFY((notice = j.workspaces()->routeNotice()) && notice->isVisible());
        QVERIFY2(notice->message().contains(AppEnvironment::unsentTextNotSavedText()), qPrintable(notice->message()));
        QVERIFY(j.routeSettled());
        j.shotsInEveryWindow(QStringLiteral("notice"), [&] {
            const QRect band(notice->mapTo(j.app->window(), QPoint()), notice->size());
            QVERIFY(QRect(QPoint(), j.app->window()->size()).contains(band));
            QVERIFY(notice->messageLabel()->isVisible());
        });

        // The window's close button asks; the question is a window-modal warning over the window.
        const auto question = [&j] { return qobject_cast<QMessageBox*>(j.app->quitWarning()); };
        const auto button = [&question](const QString& label) -> QAbstractButton* {
            for (QAbstractButton* b : question()->buttons())
                if (b->text() == label)
                    return b;
            return nullptr;
        };
        // Asked by the window's close button, or by Ctrl+Q.
        const auto ask = [&](bool byKeyboard) -> QMessageBox* {
            if (byKeyboard) {
                QApplication::setActiveWindow(j.app->window());
                if (!QTest::qWaitForWindowActive(j.app->window()))
                    return nullptr;
                QTest::keyClick(j.app->window(), Qt::Key_Q, Qt::ControlModifier);
            } else {
                j.app->window()->close();
            }
            if (!j.app->window() || !j.app->window()->isVisible() || !question())
                return nullptr;
            QMessageBox* box = question();
            if (!QTest::qWaitForWindowExposed(box) || !QTest::qWaitForWindowActive(box))
                return nullptr;
            return box;
        };
        for (const bool dark : {false, true}) {
            TovanPalette::apply(dark ? ColorScheme::dark : ColorScheme::light);
            for (const auto& [size, sizeName] : {std::pair{QSize(980, 680), "default"}, {QSize(800, 600), "small"},
                                                 {QSize(1600, 1000), "large"}}) {
                j.app->window()->resize(size);
                Journey::settleLayout();
                test::AccessibleEventRecorder recorder;
                QMessageBox* box = ask(true);
                QVERIFY(box);
                QCOMPARE(box->text(), AppEnvironment::unsentTextLostAtQuitText());
                QCOMPARE(box->informativeText(), QStringLiteral("Keep Tovan open to copy it somewhere else, or quit and lose it."));
                QAbstractButton* keep = button(TovanApp::kKeepOpen);
                QAbstractButton* quit = button(TovanApp::kQuitAnyway);
                QVERIFY(keep && quit);
                QCOMPARE(box->defaultButton(), keep);
                QCOMPARE(box->escapeButton(), keep);
                // Told to the screen reader as an alert, with its words.
                QCOMPARE(recorder.count(QAccessible::Alert, box), 1);
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
                QVERIFY(face);
                QCOMPARE(face->role(), QAccessible::AlertMessage);
                // Over the window, whole.
                const QRect over(box->mapToGlobal(QPoint()), box->frameSize());
                const QRect window(j.app->window()->mapToGlobal(QPoint()), j.app->window()->size());
                QVERIFY2(window.contains(over), qPrintable(QStringLiteral("%1 outside %2").arg(
                                                    QDebug::toString(over), QDebug::toString(window))));
                // Asked by the keyboard, the keyboard starts on Keep Tovan Open and reaches Quit
                // Anyway by Tab, each with a ring that stands out.
                QTRY_COMPARE(QApplication::focusWidget(), keep);
                Journey::settleLayout();
                test::FocusContrast contrast = test::focusIndicatorContrast(keep);
                QVERIFY2(contrast.standsOut(), qPrintable(contrast.describe()));
                j.shot(QStringLiteral("quit-question-%1-%2").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                                QString::fromLatin1(sizeName)));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTRY_COMPARE(QApplication::focusWidget(), quit);
                contrast = test::focusIndicatorContrast(quit);
                QVERIFY2(contrast.standsOut(), qPrintable(contrast.describe()));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTRY_COMPARE(QApplication::focusWidget(), keep);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                QTRY_COMPARE(QApplication::focusWidget(), quit);
                // Escape keeps Tovan open, even from Quit Anyway.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QTRY_VERIFY(!question());
                QVERIFY(j.app->window() && j.app->window()->isVisible());
                QVERIFY(j.environment->unsentText()->holds(account));
            }
        }
        TovanPalette::apply(ColorScheme::light);

        // Kept open, the question is back in the notebook's composer.
        QVERIFY(goTo(j, Place::notebook));
        canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), typed);
        QMessageBox* box = ask(false);
        QVERIFY(box);
        QTest::mouseClick(button(TovanApp::kKeepOpen), Qt::LeftButton);
        QTRY_VERIFY(!question());
        QVERIFY(j.app->window() && j.app->window()->isVisible());
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), typed);

        box = ask(false);
        QVERIFY(box);
        QTest::mouseClick(button(TovanApp::kQuitAnyway), Qt::LeftButton);
        QTRY_VERIFY(!j.app->window() || !j.app->window()->isVisible());
    }

    // Quit on a workspace section or a notebook, the services refuse connections, start: the list
    // comes from the saved Home, and the place that cannot load fails as offline under the
    // window's header, from which Settings, Home (the saved Home, under its offline notice) and
    // sign-out are reached; Quit stays in the File menu.
    void anOfflineStartLeavesAWayOn_data()
    {
        using journeystart::Place;
        QTest::addColumn<Place>("place");
        QTest::newRow("home") << Place::home;
        QTest::newRow("workspace") << Place::workspace;
        QTest::newRow("notebook") << Place::notebook;
    }
    void anOfflineStartLeavesAWayOn()
    {
        using namespace journeystart;
        QFETCH(Place, place);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("offline-") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(goTo(j, place));
        QVERIFY(j.restart([&] { j.server.setReachability(standin::StandinServer::Reachability::refusing); }));
        const QString offlineNotice = QStringLiteral("Offline — Home will refresh when your connection returns.");
        if (place == Place::home) {
            // As before: the saved Home under its offline notice.
            QVERIFY(savedHomeShown(j, offlineNotice));
            QVERIFY(shownHeader(j));
            QVERIFY(j.routeSettled());
            j.shot(QStringLiteral("saved-home"));
            return;
        }

        QWidget* screen = screenOf(j, place, failed);
        QVERIFY(screen);
        auto* failure = screen->findChild<ContentUnavailableView*>();
        QVERIFY(failure && failure->isVisible());
        // The workspace's own title; the canvas keeps its title over the offline text.
        QVERIFY2(failure->title() == QStringLiteral("You’re offline")
                     || failure->description().startsWith(QStringLiteral("You’re offline.")),
                 qPrintable(failure->title() + u'\n' + failure->description()));
        TovanGlobalHeader* header = shownHeader(j);
        QVERIFY2(header, "the failed screen has no header");
        QVERIFY(j.routeSettled());
        pictureEverySize(j, QStringLiteral("failed"));
        everyWayOn(j, header, offlineNotice);
    }

    // Quit on a notebook that is deleted before the next start: the saved place says it no longer
    // exists, alone, with no offline symbol and no Try Again; the header leads on.
    void aDeletedNotebookSavedAsThePlaceSaysSoAlone()
    {
        using namespace journeystart;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("deleted-notebook")));
        QVERIFY(goTo(j, Place::notebook));
        QVERIFY(j.restart([&] {
            QList<standin::Notebook>& notebooks = j.server.store().notebooks;
            notebooks.removeIf([](const standin::Notebook& n) { return n.id == seeded(kJourneyNotebook); });
        }));
        auto* canvas = qobject_cast<NotebookCanvasView*>(screenOf(j, Place::notebook, failed));
        QVERIFY(canvas);
        ContentUnavailableView* failure = canvas->failureView();
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->description(),
                 QStringLiteral("No longer available. This Notebook was deleted or is no longer available."));
        QCOMPARE(failure->symbolName(), QStringLiteral("trash.slash"));
        QVERIFY(!canvas->tryAgainButton()->isVisible());
        QVERIFY2(shownHeader(j), "the failed screen has no header");
        QVERIFY(j.routeSettled());
        pictureEverySize(j, QStringLiteral("deleted"));
    }

    // The services stop answering (they hang) before the start: within a few seconds of silence
    // the learner sees the saved Home, or the place they left with the header and word that Tovan
    // is still waiting with Try Again; from there Home shows the saved content. Once the services
    // answer again the place loads.
    void aSilentStartLeavesAWayOn_data()
    {
        using journeystart::Place;
        QTest::addColumn<Place>("place");
        QTest::newRow("home") << Place::home;
        QTest::newRow("workspace") << Place::workspace;
        QTest::newRow("notebook") << Place::notebook;
    }
    void aSilentStartLeavesAWayOn()
    {
        using namespace journeystart;
        QFETCH(Place, place);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("silent-") + QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(goTo(j, place));
        const ShortSilentWaits shortWaits(j);
        QVERIFY(j.restart([&] { j.server.setReachability(standin::StandinServer::Reachability::hanging); }));
        const QString waitingNotice = QStringLiteral("Home is taking longer than usual to load.");

        if (place == Place::home) {
            QVERIFY2(savedHomeShown(j, waitingNotice), "no saved Home while the service is silent");
            QVERIFY(shownHeader(j));
            pictureEverySize(j, QStringLiteral("waiting"));
            j.server.setReachability(standin::StandinServer::Reachability::answering);
            QVERIFY(j.waitForScreen<HomeDashboardView>(
                [](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded") && !v->banner(); }, 15000));
            return;
        }
        QWidget* screen = screenOf(j, place, [](QWidget* s) { return stillWaiting(s) != nullptr; });
        QVERIFY2(screen, "the place does not say Tovan is waiting");
        QVERIFY(j.workspaces()->navigator()->model()->isShowingSavedWorkspaces());
        TovanGlobalHeader* header = shownHeader(j);
        QVERIFY2(header, "the waiting screen has no header");
        QVERIFY(stillWaiting(screen)->tryAgainButton()->isVisible());
        QVERIFY(j.routeSettled());
        pictureEverySize(j, QStringLiteral("waiting"));

        // Try Again asks again and waits afresh; the answer, once it comes, shows the place.
        QTest::mouseClick(stillWaiting(screen)->tryAgainButton(), Qt::LeftButton);
        QVERIFY(!stillWaiting(screen));
        j.server.setReachability(standin::StandinServer::Reachability::answering);
        QVERIFY(screenOf(j, place, [](QWidget* s) {
            if (auto* w = qobject_cast<WorkspaceExperienceView*>(s))
                return w->model()->loaded() != nullptr;
            return qobject_cast<NotebookCanvasView*>(s)->content() == NotebookCanvasView::Content::loaded;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(!j.workspaces()->navigator()->model()->isShowingSavedWorkspaces(), journeyPatience);

        // Silent again: Home from the header shows the saved Home while it waits.
        j.server.setReachability(standin::StandinServer::Reachability::hanging);
        QVERIFY(j.restart());
        screen = screenOf(j, place, [](QWidget* s) { return stillWaiting(s) != nullptr; });
        QVERIFY(screen);
        header = shownHeader(j);
        QVERIFY(header);
        everyWayOn(j, header, waitingNotice);
    }

    // Nothing saved (the first start after signing in elsewhere) and silent services: the list
    // says Tovan is still waiting, with Try Again; the answer, once it comes, shows Home.
    void aSilentStartWithNothingSavedSaysItWaits()
    {
        using namespace journeystart;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("silent-unsaved")));
        QVERIFY(loadedHome(j));
        const QUuid account = *j.account();
        const ShortSilentWaits shortWaits(j);
        QVERIFY(j.restart([&] {
            for (const QString& key : j.accountKeys(account))
                j.defaults->remove(key);
            j.server.setReachability(standin::StandinServer::Reachability::hanging);
        }));
        ServiceWaitPage* page = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                page = j.workspaces() ? j.workspaces()->findChild<ServiceWaitPage*>() : nullptr;
                return page && page->isVisible() && page->showsStillWaiting();
            },
            journeyPatience));
        QCOMPARE(j.workspaces()->content(), WorkspaceListView::Content::loading);
        QVERIFY(page->tryAgainButton()->isVisible());
        pictureEverySize(j, QStringLiteral("waiting"));
        QTest::mouseClick(page->tryAgainButton(), Qt::LeftButton);
        QVERIFY(!page->showsStillWaiting());
        j.server.setReachability(standin::StandinServer::Reachability::answering);
        QVERIFY(loadedHome(j));
    }
};

TOVAN_TEST(JourneyStartTest)
#include "tst_JourneyStart.moc"
