/*
 * Checks that notices which appear without taking focus reach a screen reader over the AT-SPI bus.
 * One test class starts an X server and buses for this run and launches the other class there as a
 * separate process; that one skips itself unless the variable in kProbe is set. In the probe an
 * Ear listens on the accessibility bus, a view or the announcer raises a notice, and the test
 * polls until the bus has reported it and its role and name have been answered. The probe's tests
 * share one Ear, connected and registered in initTestCase and emptied before each row.
 */
#include "../assessments/QuizModelRig.h"
#include "AccessibilityBus.h"
#include "HelperProcess.h"
#include "ManualClock.h"
#include "ProbeRun.h"
#include "SupabaseTestSupport.h"
#include "TestRegistry.h"

#include "app/TovanOfflineBanner.h"
#include "app/signin/AuthenticationView.h"
#include "app/signin/TovanSignInScreen.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "foundation/Async.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadView.h"
#include "ui-kit/AccessibleCanvasCards.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace tovan;
using tovan::test::ManualClock;

namespace announcementsoveratspi {

// Set in the environment of the run under an X server and an accessibility bus of its own.
constexpr const char* kProbe = "TOVAN_ATSPI_PROBE";

// A card that says what runs and then, within the same moment, how it ended.
enum class CardStory { deletedWorkspace, processedSource, failedExport };
// A failure where the learner pressed.
enum class PressFailure { savedQuiz, resumedPracticeTest, signInWithNoBrowser };

// Which notice a row of aNoticeIsReadAsANotification raises. The value chooses the widgets built
// before the window is shown and, in a second switch, the step that raises the notice afterwards,
// so a new entry needs its place in both.
enum class Notice {
    sayingItself,
    stillWaiting,
    failedExport,
    // Each told by the view that shows it, as it appears.
    failureScreen,
    signedOut,
    refusedUpload,
    // Told by their screens (their own tests show when); here from the widget each is told from.
    failedAnswer,
    cutAnswer,
    offlineBanner,
    memoryOnlyReview,
    exitAnyway,
};

// A question whose answer failed, as the canvas shows it.
tovan::CanvasQuestion failedQuestion()
{
    // The ids are new on every call: the question made for the expected text and the one shown
    // later share wording and status, not identity.
    tovan::CanvasQuestion q;
    q.id = QUuid::createUuid();
    q.canvasId = QUuid::createUuid();
    q.questionText = QStringLiteral("Why is the sky blue?");
    q.answerStatus = tovan::CanvasAnswerStatus::error;
    return q;
}

// What a screen reader hears: every object the accessibility bus says has appeared, with its role
// and name as the reader asks for them over the bus.
class Ear : public QObject {
    Q_OBJECT
public:
    // One object's appearance. The entry is added when the signal arrives, and two later replies
    // fill in role and name; until both are in, `answered` is false and the texts may still be
    // empty.
    struct Heard {
        QString roleName;
        QString name;
        bool answered = false;
    };

    // A connection under a name of its own makes the listener a separate client of the bus,
    // although it lives in the same process as the widgets it listens to.
    explicit Ear(const QString& address) : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("tovan-ear")))
    {
        if (!m_bus.isConnected())
            return;
        // The empty service and path match any sender and any object. The slot takes the raw
        // message because it needs the sender and the path to ask the object its role and name.
        m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"),
                      this, SLOT(stateChanged(QDBusMessage)));
    }
    // Qt keeps a named connection in its own table, so m_bus going away would not be enough to
    // close it.
    ~Ear() override { QDBusConnection::disconnectFromBus(QStringLiteral("tovan-ear")); }

    bool isConnected() const { return m_bus.isConnected(); }

    // As a screen reader starts: it tells the registry what it listens to, and the applications
    // send only what someone listens to.
    QString listen()
    {
        // Returns an empty text when the registry accepts, otherwise the bus's error message for
        // the caller to show.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        call << QStringLiteral("object:state-changed:showing");
        // Waits up to 20 seconds but keeps the event loop turning, since this process is also the
        // application and may have to answer the bus meanwhile.
        const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, 20000);
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
    }

    // Known as soon as the signal comes, before the role and name are answered.
    bool heardPath(const QString& path) const { return m_paths.contains(path); }
    // Whether a notification named `name` was heard appearing.
    bool heardNotification(const QString& name) const
    {
        // Entries still waiting for a reply are passed over, so false can mean "not yet"; callers
        // poll this while the event loop runs.
        for (const Heard& h : m_heard)
            if (h.answered && h.roleName == QLatin1String("notification") && h.name == name)
                return true;
        return false;
    }
    // The names of the notifications heard appearing, in the order the bus brought them.
    QStringList notificationsHeard() const
    {
        // The order is that of the signals: an entry gets its place when the object appears, and a
        // reply that comes late does not move it.
        QStringList names;
        for (const Heard& h : m_heard)
            if (h.answered && h.roleName == QLatin1String("notification"))
                names << h.name;
        return names;
    }
    bool allAnswered() const
    {
        // True for an empty list as well, so it proves something only together with a notification
        // known to have been heard.
        return std::all_of(m_heard.cbegin(), m_heard.cend(), [](const Heard& h) { return h.answered; });
    }
    // What was heard, for a failure's message.
    QString told() const
    {
        QStringList lines;
        for (const Heard& h : m_heard)
            lines << (h.answered ? QStringLiteral("%1 \"%2\"").arg(h.roleName, h.name) : QStringLiteral("(unanswered)"));
        return lines.join(QStringLiteral("; "));
    }
    void forget()
    {
        m_heard.clear();
        m_paths.clear();
        m_states.clear();
    }
    // Whether the object at `path` was heard to take (or lose) `state`.
    bool heardState(const QString& path, const QString& state, bool set) const
    {
        // Must be put together exactly as stateChanged() stores it: path, state name, then 1 for
        // taken or 0 for lost, as in "/org/a11y/atspi/accessible/42 expanded 0".
        return m_states.contains(QStringLiteral("%1 %2 %3").arg(path, state).arg(int(set)));
    }
    QString statesHeard() const { return m_states.join(QStringLiteral("; ")); }

private Q_SLOTS:
    // Sorts one signal. The first argument names the state and the second says whether it was
    // taken (1) or lost (0). A state other than `showing` is noted as text for heardState(); an
    // object that starts showing gets an entry and is asked for its role and name; one that stops
    // showing is dropped.
    void stateChanged(const QDBusMessage& signal)
    {
        const QList<QVariant> args = signal.arguments();
        if (args.size() >= 2 && args.at(0).toString() != QLatin1String("showing"))
            m_states << QStringLiteral("%1 %2 %3").arg(signal.path(), args.at(0).toString()).arg(args.at(1).toInt());
        if (args.size() < 2 || args.at(0).toString() != QLatin1String("showing") || args.at(1).toInt() != 1)
            return;
        m_paths << signal.path();
        // The position is fixed before the questions go out, so that the replies, which may come
        // in either order and between other signals, find their own entry.
        const qsizetype index = m_heard.size();
        m_heard.append(Heard{});
        // Asked as a reader asks, without blocking: the application answers on its own thread of events.
        auto ask = [&](const QString& interface, const QString& member, const QList<QVariant>& with) {
            QDBusMessage call = QDBusMessage::createMethodCall(signal.service(), signal.path(), interface, member);
            call.setArguments(with);
            return new QDBusPendingCallWatcher(m_bus.asyncCall(call, 20000), this);
        };
        auto* role = ask(QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"), {});
        auto* name = ask(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                         {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        // Shared by the two replies of this entry. The first to arrive makes it 1 and leaves
        // `answered` false, the second makes it 2 and sets it, whichever of them is the role.
        auto answers = std::make_shared<int>(0);
        connect(role, &QDBusPendingCallWatcher::finished, this, [this, index, answers](QDBusPendingCallWatcher* w) {
            // An error or a timeout yields an empty text but is still counted, so an object that
            // is gone by the time it is asked does not keep allAnswered() false.
            m_heard[index].roleName = QDBusPendingReply<QString>(*w).value();
            m_heard[index].answered = ++*answers == 2;
            w->deleteLater();
        });
        connect(name, &QDBusPendingCallWatcher::finished, this, [this, index, answers](QDBusPendingCallWatcher* w) {
            // Properties.Get wraps its value in a variant, so the text has to be unpacked twice.
            m_heard[index].name = QDBusPendingReply<QDBusVariant>(*w).value().variant().toString();
            m_heard[index].answered = ++*answers == 2;
            w->deleteLater();
        });
    }

private:
    QDBusConnection m_bus;
    QList<Heard> m_heard;
    QStringList m_paths;
    QStringList m_states;
};

// One painted card with a junction that folds its children, as the canvas draws them.
class FoldingCard : public tovan::CanvasCardSource {
public:
    explicit FoldingCard(QGraphicsView* view) : m_view(view) {}
    const QUuid id = QUuid::createUuid();
    // The one state behind the card: cardExpanded() and cardButton() both read it,
    // pressCardButton() turns it, and the test checks it directly after a press.
    bool expanded = true;

    QList<QUuid> cardOrder() const override { return {id}; }
    QRectF cardViewRect(const QUuid&) const override { return QRectF(20, 20, 200, 80); }
    QGraphicsItem* cardItem(const QUuid&) const override { return nullptr; }
    QRectF cardItemFrame(const QUuid&) const override { return QRectF(0, 0, 200, 80); }
    double cardCornerRadius(const QUuid&) const override { return 8; }
    QAccessible::Role viewRole() const override { return QAccessible::Tree; }
    QString viewName() const override { return QStringLiteral("Questions"); }
    QAccessible::Role cardRole() const override { return QAccessible::TreeItem; }
    QString cardName(const QUuid&) const override { return QStringLiteral("Why is the sky blue?"); }
    bool isCardSelected(const QUuid&) const override { return false; }
    std::optional<bool> cardExpanded(const QUuid&) const override { return expanded; }
    std::optional<tovan::CanvasCardButton> cardButton(const QUuid&) const override
    {
        tovan::CanvasCardButton button;
        // The name tells what a press will do and the flag tells how things stand, so an expanded
        // card offers "Collapse children" with `expanded` true.
        button.name = expanded ? QStringLiteral("Collapse children") : QStringLiteral("Expand children");
        button.expanded = expanded;
        button.viewRect = QRectF(110, 100, 20, 20);
        button.itemFrame = QRectF(0, 0, 20, 20);
        return button;
    }
    void pressCardButton(const QUuid&) override
    {
        // Turned before the refresh, so that whatever reads the card from then on finds the new
        // state. A view without a keyboard helper just keeps the turned flag.
        expanded = !expanded;
        if (auto* keys = tovan::CanvasCardKeyboard::of(m_view))
            keys->refresh();
    }
    // Nothing to do here: the test presses the junction, which ends in pressCardButton().
    void activateCard(const QUuid&) override {}
    void panViewBy(QPointF) override {}

private:
    // Not owned; it serves to find the keyboard helper of the view.
    QGraphicsView* m_view;
};

// The bus path under which Qt's bridge reports an object: a fixed prefix and the accessible id, so
// id 42 gives "/org/a11y/atspi/accessible/42". It is compared with the paths of incoming signals,
// so it has to match them letter for letter.
QString pathOf(QObject* object)
{
    return QStringLiteral("/org/a11y/atspi/accessible/")
           + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

} // namespace announcementsoveratspi

// A notice that appears without taking focus is read aloud by an AT-SPI screen reader: the probe
// below, run under Xvfb with a session bus, an accessibility bus and its registry of this run only,
// listens on that bus as a screen reader does.
class AnnouncementsOverATSPITest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachNoticeIsHeard()
    {
        using namespace announcementsoveratspi;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            QSKIP("Xvfb is not installed (scripts/bootstrap installs it)");
        // Declared before the server, the buses and the probe, so it is destroyed after them and
        // the runtime directory is there as long as they are.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString runtime = folder.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        // The XDG rules ask that a runtime directory be open to its owner alone.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        // Without the desktop's own display and bus addresses, nothing started from this
        // environment can fall back to the session of whoever runs the tests.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"})
            plain.remove(QString::fromLatin1(name));
        plain.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        test::HelperProcess server;
        const QString display = test::startXvfb(server, plain);
        QVERIFY2(!display.isEmpty(), "Xvfb gave no display");

        // The accessibility bus, its registry, and the session bus with the launcher.
        test::AccessibilityBuses buses;
        // An empty text means that the buses are up; otherwise it says what did not start.
        const QString notStarted = buses.start(folder, plain);
        QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

        test::HelperProcess probe;
        QProcessEnvironment environment = test::onARealDisplay(buses.forApplication(plain));
        // Set after the helper calls, so these values replace any that the helpers put there. The
        // probe checks that it really runs on xcb.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        // The probe asks merely whether this variable is non-empty; the value itself does not
        // matter.
        environment.insert(QString::fromLatin1(kProbe), QStringLiteral("1"));
        // The probe is asked for by the name of its class, so renaming the class means changing
        // this text too. As above, an empty text stands for success.
        const QString fault = test::probeFault(probe, QStringLiteral("AnnouncementsOverATSPIProbe"), environment, 150000);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

// Runs only where the test above starts it: Qt's AT-SPI bridge on a real X display, heard on the
// bus by this process's own listener.
class AnnouncementsOverATSPIProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets up the listener in the order the bus needs: find the address, connect, register for
    // events, wait for Qt's bridge to turn on, then wait until a first signal really comes
    // through. A notice raised before that last step could go unheard without any fault in the
    // view.
    void initTestCase()
    {
        using namespace announcementsoveratspi;
        // A skip here makes Qt Test pass over the test functions too, so init() does not meet an
        // m_ear that was not made.
        if (qEnvironmentVariableIsEmpty(kProbe))
            QSKIP("run by AnnouncementsOverATSPITest under Xvfb");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The preference is shared by the whole process, so the override holds for all the tests
        // here until cleanupTestCase() clears it.
        TovanMotionPreference::shared().setOverride(true);
        // As a screen reader finds the accessibility bus: the launcher on the session bus tells where.
        QDBusMessage where = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusMessage address = QDBusConnection::sessionBus().call(where, QDBus::BlockWithGui, 20000);
        // Checked before the first argument is read, as an error reply carries no address.
        QVERIFY2(address.type() == QDBusMessage::ReplyMessage && !address.arguments().isEmpty(),
                 qPrintable(address.errorMessage()));
        m_ear = std::make_unique<Ear>(address.arguments().first().toString());
        QVERIFY(m_ear->isConnected());
        const QString refused = m_ear->listen();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        // The bridge starts with the first question about accessibility, and turns on once it is on
        // the bus.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        // It sends what is listened to once it has heard that someone listens: a label in a window
        // hidden and shown until its showing is heard.
        QWidget window;
        window.resize(200, 100);
        auto* label = new QLabel(QStringLiteral("Ready"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Hides and shows the label anew on each poll, because a signal missed before the bridge
        // began sending is not repeated. The signal arrives through the event loop, so a showing
        // made in one poll is normally noticed in a later one.
        const auto shownAndHeard = [&] {
            label->hide();
            label->show();
            return m_ear->heardPath(pathOf(label));
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownAndHeard(), 20000);
    }
    // Qt Test calls this before each data row as well, so a text heard in one row cannot satisfy
    // the next.
    void init() { m_ear->forget(); }
    void cleanupTestCase() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void aNoticeIsReadAsANotification_data()
    {
        using announcementsoveratspi::Notice;
        QTest::addColumn<Notice>("notice");
        // One text, or two where a card changes. The first is what is raised or waited for midway,
        // the last is what the test waits for at its end. Title and message are read as one
        // sentence after the other: "Exporting flashcards" and "Preparing…" become "Exporting
        // flashcards. Preparing…".
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("said by any view") << Notice::sayingItself << QStringList{QStringLiteral("Loading workspace")};
        QTest::newRow("the still waiting note")
            << Notice::stillWaiting << QStringList{QStringLiteral("Tovan is still waiting for its service to answer.")};
        // The card first says what runs, then, the same card, how it ended.
        QTest::newRow("a failed export's card")
            << Notice::failedExport
            << QStringList{QStringLiteral("Exporting flashcards. Preparing…"),
                           QStringLiteral("Couldn’t export flashcards. You’re offline. Reconnect to load this export.")};
        QTest::newRow("a failure screen")
            << Notice::failureScreen
            << QStringList{QStringLiteral("Couldn’t load workspaces. You’re offline. Reconnect to load workspaces.")};
        QTest::newRow("signed out by the service") << Notice::signedOut
                                                   << QStringList{QStringLiteral("You were signed out. Sign in again.")};
        QTest::newRow("a refused upload")
            << Notice::refusedUpload << QStringList{QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown.")};
        // From here on the expected texts come wholly or partly from the classes that word them,
        // so a new wording there does not have to be copied here.
        const QString lost = QStringLiteral("The network connection was lost.");
        const CanvasQuestion failed = announcementsoveratspi::failedQuestion();
        QTest::newRow("a failed answer")
            << Notice::failedAnswer << QStringList{*QuestionAnswerContent::failureNotice(failed, std::nullopt, lost)};
        QTest::newRow("a cut answer")
            << Notice::cutAnswer
            << QStringList{*QuestionAnswerContent::failureNotice(failed, QStringLiteral("Light is"), lost)};
        QTest::newRow("the offline banner") << Notice::offlineBanner << QStringList{TovanOfflineBanner::accessibleText()};
        QTest::newRow("a review only in memory")
            << Notice::memoryOnlyReview << QStringList{WorkspaceReviewSessionModel::memoryOnlyMessage};
        QTest::newRow("exit anyway")
            << Notice::exitAnyway << QStringList{WorkspaceReviewSessionView::waitingNote(2) + QStringLiteral(" Exit anyway.")};
    }
    // Builds the widget for the row's notice, shows the window, raises the notice and waits to
    // hear it. The widgets come first so that the notice is raised in a window that is already on
    // the screen.
    void aNoticeIsReadAsANotification()
    {
        using announcementsoveratspi::Notice;
        QFETCH(Notice, notice);
        QFETCH(QStringList, heard);
        // Time stands still unless the test advances it. Declared before the manager and the
        // window, which are handed it directly or through their widgets, so it outlives both; the
        // manager in turn outlives the panel in the window.
        ManualClock clock;
        BackgroundActivityManager manager{3000ms, 8000ms, clock};
        QWidget window;
        window.resize(900, 700);
        auto* column = new QVBoxLayout(&window);
        auto* label = new QLabel(QStringLiteral("Home"), &window);
        column->addWidget(label);
        ServiceWaitPage* wait = nullptr;
        if (notice == Notice::stillWaiting)
            column->addWidget(wait = new ServiceWaitPage(QStringLiteral("Loading workspace"), {}, clock, &window));
        // No pointer is kept: the window owns the panel, and the test drives it through the
        // manager.
        if (notice == Notice::failedExport)
            new BackgroundActivityPanel(&manager, &window);
        ContentUnavailableView* failure = nullptr;
        if (notice == Notice::failureScreen) {
            failure = new ContentUnavailableView(QStringLiteral("Couldn’t load workspaces"),
                                                 QStringLiteral("wifi.exclamationmark"),
                                                 QStringLiteral("You’re offline. Reconnect to load workspaces."), &window);
            column->addWidget(failure);
            // Hidden while the window appears, so that the later show() is the moment at which it
            // is told.
            failure->setToldWhenShown(true);
            failure->hide();
        }
        AuthenticationView* authentication = nullptr;
        if (notice == Notice::signedOut)
            column->addWidget(authentication = new AuthenticationView(nullptr, &window, clock));
        std::shared_ptr<SourceUploadModel> upload;
        std::unique_ptr<SourceUploadView> sheet;
        // The upload sheet has no parent and is a window of its own, so it is shown and waited for
        // separately from the one with the column.
        if (notice == Notice::refusedUpload) {
            upload = SourceUploadModel::make(QUuid::createUuid(), nullptr, nullptr);
            sheet = std::make_unique<SourceUploadView>(upload, [](const QList<SourceProcessingInput>&) {});
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        }
        // The widgets the other notices are told from.
        QWidget* teller = nullptr;
        // Makes the widgets that the remaining notices are announced from. The default leaves
        // `teller` null for the notices whose widgets were made above, and nothing more is added
        // for them.
        switch (notice) {
        case Notice::failedAnswer:
        case Notice::cutAnswer:
            teller = new QuestionAnswerContent(
                announcementsoveratspi::failedQuestion(), {},
                notice == Notice::cutAnswer ? std::optional(QStringLiteral("Light is")) : std::nullopt,
                QStringLiteral("The network connection was lost."), QuestionAnswerLens::answer, 1, 17, 100,
                [](const CanvasCitation&) {}, [] {}, &window);
            break;
        case Notice::offlineBanner: teller = new TovanOfflineBanner(&window); break;
        case Notice::memoryOnlyReview: teller = new QLabel(heard.first(), &window); break;
        case Notice::exitAnyway: teller = new QPushButton(QStringLiteral("Exit anyway"), &window); break;
        default: break;
        }
        if (teller)
            column->addWidget(teller);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // There is no default here, so a compiler that warns about unhandled enum values can point
        // out a notice that is not raised.
        switch (notice) {
        case Notice::sayingItself: TovanAnnouncer::shared().announce(label, heard.first()); break;
        case Notice::stillWaiting:
            // Asked on both sides of the limit: the note is absent before the clock moves and
            // present once it is 1 ms past the service patience, with no real waiting.
            QVERIFY(!wait->showsStillWaiting());
            clock.advance(async::servicePatience() + 1ms);
            QVERIFY(wait->showsStillWaiting());
            break;
        case Notice::failedExport: {
            auto handle = manager.begin(QStringLiteral("media-export.1"), QStringLiteral("Exporting flashcards"),
                                        QStringLiteral("Preparing…"));
            // The first text is awaited before the card ends, so this row covers a card that gives
            // the reader time; aCardsNoticesAreEachHeardOnce covers one that does not.
            QTRY_VERIFY2_WITH_TIMEOUT(m_ear->heardNotification(heard.first()), qPrintable(m_ear->told()), 10000);
            manager.finish(handle, BackgroundActivityState::failure, QStringLiteral("Couldn’t export flashcards"),
                           QStringLiteral("You’re offline. Reconnect to load this export."), std::nullopt,
                           BackgroundActivityAction{QStringLiteral("Retry export"), QStringLiteral("Retry export"), [] {}});
            break;
        }
        case Notice::failureScreen: failure->show(); break;
        case Notice::signedOut: authentication->setNotice(heard.first()); break;
        case Notice::refusedUpload: {
            // Removed with its file at the end of this block, so the wait for the validation label
            // also keeps the file in place until it has been refused.
            QTemporaryDir files;
            QFile deck(files.filePath(QStringLiteral("notes.key")));
            QVERIFY(deck.open(QIODevice::WriteOnly) && deck.write("x") == 1);
            deck.close();
            async::detach(upload->addFiles({QUrl::fromLocalFile(deck.fileName())}));
            QTRY_VERIFY(sheet->validationLabel()->isVisible());
            break;
        }
        case Notice::failedAnswer:
        case Notice::cutAnswer:
        case Notice::offlineBanner:
        case Notice::memoryOnlyReview:
        case Notice::exitAnyway: TovanAnnouncer::shared().announce(teller, heard.first()); break;
        }
        // Polling lets the event loop run, which is what brings in both the signal and the replies
        // with role and name. On failure the message lists what was heard instead.
        QTRY_VERIFY2_WITH_TIMEOUT(m_ear->heardNotification(heard.last()), qPrintable(m_ear->told()), 10000);
    }

    // A card's texts that follow each other faster than a reader asks for them are each heard as
    // they were said, once: the end is not heard again in place of what came before it.
    void aCardsNoticesAreEachHeardOnce_data()
    {
        using announcementsoveratspi::CardStory;
        QTest::addColumn<CardStory>("story");
        QTest::addColumn<QStringList>("heard");
        // A title that ends in an ellipsis still gets a full stop before the message, hence
        // "Deleting workspace…. Removing".
        QTest::newRow("a deleted workspace")
            << CardStory::deletedWorkspace
            << QStringList{QStringLiteral("Deleting workspace…. Removing Biology and all of its contents."),
                           QStringLiteral("Refreshing workspaces…. Loading the remaining server-owned workspace data."),
                           QStringLiteral("Workspace deleted. Biology and all of its contents were removed.")};
        // The count is heard twice while the card runs, once from the message and once from the
        // progress value: 0 of 1 adds "0 of 1 complete." at the end. The finished card also has a
        // progress of 1 of 1, but that is not read.
        QTest::newRow("a processed source")
            << CardStory::processedSource
            << QStringList{QStringLiteral("Parsing source…. 0 of 1 complete. You can keep working. 0 of 1 complete."),
                           QStringLiteral("Parsing source…. 1 of 1 complete. You can keep working. 1 of 1 complete."),
                           QStringLiteral("Source ready. Your learning map is ready.")};
        QTest::newRow("a failed export")
            << CardStory::failedExport
            << QStringList{QStringLiteral("Exporting study guide…. Building the document from your saved notes."),
                           QStringLiteral("Couldn’t export study guide. Damaged file. The export couldn’t be read.")};
    }
    void aCardsNoticesAreEachHeardOnce()
    {
        using announcementsoveratspi::CardStory;
        QFETCH(CardStory, story);
        QFETCH(QStringList, heard);
        ManualClock clock;
        BackgroundActivityManager manager{3000ms, 8000ms, clock};
        QWidget window;
        window.resize(900, 700);
        auto* label = new QLabel(QStringLiteral("Home"), &window);
        new BackgroundActivityPanel(&manager, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // All in one turn of events, as a quick answer brings them: the reader asks after the last.
        const QString id = QStringLiteral("activity.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // begin(), update() and finish() follow each other without a return to the event loop, so
        // the reader's questions about the first text can be answered only after the last one was
        // set.
        switch (story) {
        case CardStory::deletedWorkspace: {
            const auto handle = manager.begin(id, QStringLiteral("Deleting workspace…"),
                                              QStringLiteral("Removing Biology and all of its contents."));
            manager.update(handle, {QStringLiteral("Refreshing workspaces…"),
                                    QStringLiteral("Loading the remaining server-owned workspace data."), std::nullopt});
            manager.finish(handle, BackgroundActivityState::success, QStringLiteral("Workspace deleted"),
                           QStringLiteral("Biology and all of its contents were removed."));
            break;
        }
        case CardStory::processedSource: {
            const auto handle = manager.begin(id, QStringLiteral("Parsing source…"),
                                              QStringLiteral("0 of 1 complete. You can keep working."),
                                              BackgroundActivityProgress(0, 1));
            manager.update(handle, {QStringLiteral("Parsing source…"), QStringLiteral("1 of 1 complete. You can keep working."),
                                    BackgroundActivityProgress(1, 1)});
            manager.finish(handle, BackgroundActivityState::success, QStringLiteral("Source ready"),
                           QStringLiteral("Your learning map is ready."), BackgroundActivityProgress(1, 1),
                           BackgroundActivityAction{QStringLiteral("Take me to sources"),
                                                    QStringLiteral("Open sources for this processing activity"), [] {}});
            break;
        }
        case CardStory::failedExport: {
            const auto handle = manager.begin(id, QStringLiteral("Exporting study guide…"),
                                              QStringLiteral("Building the document from your saved notes."));
            manager.finish(handle, BackgroundActivityState::failure, QStringLiteral("Couldn’t export study guide"),
                           QStringLiteral("Damaged file. The export couldn’t be read."));
            break;
        }
        }
        // The whole list is compared, so a text that is missing, heard twice, out of order or
        // replaced by a later one fails the test.
        QCOMPARE(heardSoFar(label), heard);
    }

    // What failed where the learner pressed is heard, once: a saved quiz that cannot start, a
    // practice test that cannot resume, and a sign-in whose browser launcher ends with a failure.
    void aFailureWhereTheLearnerPressedIsHeardOnce_data()
    {
        using announcementsoveratspi::PressFailure;
        QTest::addColumn<PressFailure>("failure");
        QTest::addColumn<QString>("heard");
        const QString offline = QStringLiteral("You’re offline. Reconnect to load this assessment.");
        QTest::newRow("a saved quiz") << PressFailure::savedQuiz << offline;
        QTest::newRow("a practice test resumed") << PressFailure::resumedPracticeTest << offline;
        QTest::newRow("sign-in with no browser")
            << PressFailure::signInWithNoBrowser
            << QStringLiteral("The sign-in page couldn’t be opened in a web browser. Check that this computer has a "
                              "default web browser, then try again.");
    }
    // The sign-in row runs in a block of its own and returns from it; the other two share the
    // saved assessments panel and differ in which request is made to fail.
    void aFailureWhereTheLearnerPressedIsHeardOnce()
    {
        using announcementsoveratspi::PressFailure;
        using namespace tovan::test::quizmodel;
        QFETCH(PressFailure, failure);
        QFETCH(QString, heard);
        QWidget window;
        window.resize(980, 680);
        auto* column = new QVBoxLayout(&window);
        if (failure == PressFailure::signInWithNoBrowser) {
            // The desktop's launcher is a program that only fails, as xdg-open does with no browser.
            const QByteArray browser = qgetenv("BROWSER");
            const QByteArray chosen = qgetenv("DEFAULT_BROWSER");
            const auto restore = qScopeGuard([&] {
                qputenv("BROWSER", browser);
                qputenv("DEFAULT_BROWSER", chosen);
            });
            // Cleared so that it cannot name a working browser; `false` is the standard command
            // that does nothing but exit with a failure.
            qunsetenv("DEFAULT_BROWSER");
            qputenv("BROWSER", "false");
            test::FakeHttpServer server;
            QVERIFY(server.listen());
            SupabaseClient::Options options;
            // The session stays in memory, and the plain HTTP address of the local server has to
            // be allowed explicitly.
            options.sessionStore = std::make_shared<InMemorySessionStore>();
            options.allowLoopbackHttpForTesting = true;
            SupabaseClient client(server.baseUrl(), QStringLiteral("sb_publishable_test"), options);
            ManualClock clock;
            // The window lives longer than this block, so a view left for it to delete would go
            // after the client and the clock it was given. The guard deletes it sooner.
            auto* view = new AuthenticationView(&client, &window, clock);
            // Before the client it signs in with, whatever the outcome.
            const auto dropView = qScopeGuard([view] { delete view; });
            column->addWidget(view);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            view->showSignIn();
            view->startSignIn();
            // The sign-in must end by itself once the launcher has failed; the message is read
            // only after that.
            QTRY_VERIFY2(!view->isSigningIn(), "the sign-in still waits for a page no browser took");
            QCOMPARE(view->signInScreen()->errorMessage(), std::optional(heard));
            // With no browser to open the page, the learner must still be able to copy its link.
            QVERIFY(view->signInScreen()->copyLinkButton()->isVisible());
            QCOMPARE(heardSoFar(view), QStringList{heard});
            return;
        }
        Rig rig;
        SavedAssessment assessment = failure == PressFailure::savedQuiz ? quizAssessment() : practiceAssessment();
        // An attempt already under way turns the press into a resume, which fetches that attempt
        // instead of starting a new one.
        if (failure == PressFailure::resumedPracticeTest)
            assessment.activeAttemptId = kAttempt;
        rig.loadWith(snapshotOf({assessment}));
        auto* panel = new SavedAssessmentsPanel(rig.model.get(), &window);
        column->addWidget(panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set after the assessments are loaded, so the list itself comes up and the press is what
        // fails: "start" for the quiz, "fetch" for the resumed test. Both lead to the same offline
        // sentence.
        rig.repository.fail(failure == PressFailure::savedQuiz ? QStringLiteral("start") : QStringLiteral("fetch"),
                            TransportError(TransportError::Kind::notConnectedToInternet));
        SavedAssessmentRow* row = panel->row(assessment.id);
        QVERIFY(row);
        QTest::mouseClick(panel->list(), Qt::LeftButton, {}, panel->rowGeometry(assessment.id).center());
        test::FakeQuizRepository::settle();
        // The failure arrives after the click has returned, so it is polled for, and read only
        // once it holds a value.
        QTRY_VERIFY2(row->failure().has_value(), "the row does not say why");
        QCOMPARE(*row->failure(), heard);
        QCOMPARE(heardSoFar(panel), QStringList{heard});
        // The window was declared before the rig and so outlives it, while the panel holds the
        // rig's model; the panel therefore has to go first.
        delete panel;
    }

    // A junction pressed folds its branch: a screen reader hears it collapsed, then expanded again,
    // not only its new name.
    void aJunctionsToggleIsHeardAsItsState()
    {
        using namespace announcementsoveratspi;
        // Needed before the view is first asked for its accessible interface, because Qt keeps the
        // interface it made then.
        AccessibleCanvasCards::installFactory();
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        view.resize(400, 300);
        FoldingCard source(&view);
        // Declared last, so it is destroyed before the card source and the view that it refers to.
        CanvasCardKeyboard keys(&view, source);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Null if the view got some other interface, which is how a factory that did not take
        // effect would show.
        auto* cards = dynamic_cast<AccessibleCanvasCards*>(QAccessible::queryAccessibleInterface(&view));
        QVERIFY(cards);
        QAccessibleInterface* junction = cards->button(source.id);
        QVERIFY(junction);
        // Built by hand because a junction is an accessible interface without a QObject, which
        // pathOf() would need.
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(junction));
        junction->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!source.expanded);
        // A fold is heard as two changes, `expanded` lost and `collapsed` taken, and both are
        // required.
        QTRY_VERIFY2_WITH_TIMEOUT(m_ear->heardState(path, QStringLiteral("expanded"), false), qPrintable(m_ear->statesHeard()), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(m_ear->heardState(path, QStringLiteral("collapsed"), true), qPrintable(m_ear->statesHeard()), 10000);
        junction->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(source.expanded);
        // The first press left an entry for `expanded` ending in 0; this one looks for an entry
        // ending in 1, so the earlier signal cannot satisfy it.
        QTRY_VERIFY2_WITH_TIMEOUT(m_ear->heardState(path, QStringLiteral("expanded"), true), qPrintable(m_ear->statesHeard()), 10000);
    }

private:
    // The notifications heard so far, once a last one said after them is heard: the bus keeps one
    // sender's order, so nothing said before it is still on its way.
    QStringList heardSoFar(QObject* from)
    {
        // Marks the end of what is heard. It stays in the record until init() clears it, so this
        // function suits one call per row: a second call would find the first marker and not wait.
        const QString last = QStringLiteral("Nothing more");
        TovanAnnouncer::shared().announce(from, last);
        // QTRY_VERIFY returns without a value when it fails, which a function returning a list
        // cannot do. The bare polling step is used instead and its outcome tested by hand. All
        // replies must be in, because an unanswered entry would be missing from the list without
        // notice.
        QTRY_IMPL((m_ear->heardNotification(last) && m_ear->allAnswered()), 10000)
        if (!m_ear->heardNotification(last) || !m_ear->allAnswered())
            return {QStringLiteral("(the last notice was not heard: %1)").arg(m_ear->told())};
        // A marker that was not heard comes back as a text in the list, so the caller's comparison
        // fails and prints the reason. Otherwise the marker is taken out and the rest returned in
        // the order heard.
        QStringList said = m_ear->notificationsHeard();
        said.removeAll(last);
        return said;
    }

    // Made in initTestCase(), since the bus address is known only then, and kept for the whole run
    // of the class.
    std::unique_ptr<announcementsoveratspi::Ear> m_ear;
};

TOVAN_TEST(AnnouncementsOverATSPITest)
TOVAN_TEST(AnnouncementsOverATSPIProbe)
#include "tst_AnnouncementsOverATSPI.moc"
