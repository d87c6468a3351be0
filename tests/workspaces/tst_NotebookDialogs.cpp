/*
 * Drives the new-notebook popup and the delete confirmation the way a user would, with key presses
 * and clicks. The popup works on a real workspace model over the fake repository, so the tests can
 * follow a press of Return through to the recorded creation call, hold that call at a gate or make
 * it fail. The delete sheet needs no model: it takes the notebooks and a callback, and the tests
 * watch its wording and when the callback runs.
 */
#include "TestRegistry.h"

#include "ExperienceFakes.h"
#include "TestAwait.h"

#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/IdentityArtworkView.h"
#include "ui-kit/NotebookArtwork.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NewNotebookPopup.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace notebookdialogstest {

// The popup over a real workspace model on the fake repository.
struct PopupRig {
    // The order of the members matters. The model is built from services(), which reads the
    // repository and the activities, so those two come first. At the end the window, and the popup
    // it owns, are destroyed before the model the popup points to.
    std::shared_ptr<FakeExperienceRepository> repository = std::make_shared<FakeExperienceRepository>();
    BackgroundActivityManager activities{std::nullopt, std::nullopt};
    WorkspaceExperienceModel model;
    QWidget window;
    // Each value the popup passes to its presentation callback, in order; `false` asks for it to
    // be closed. The rig only records it and leaves the popup in place.
    QList<bool> presented;
    QPointer<NewNotebookPopup> popup;

    PopupRig()
        : model(kExperienceWorkspace, WorkspaceSection::overview, std::nullopt, services(), {})
    {
        repository->fetchAnswers = {answering(experienceProjection(QStringLiteral("Biology"), 1))};
        window.resize(900, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    // Called while the model is still being constructed, so it may only touch the members declared
    // before it.
    WorkspaceExperienceModel::Services services()
    {
        WorkspaceExperienceModel::Services s;
        s.repository = repository;
        s.backgroundActivities = &activities;
        return s;
    }
    NewNotebookPopup* open(const QString& workspaceName = QStringLiteral("Biology"))
    {
        // Removes the popup of an earlier opening; the model stays, along with any state it kept.
        // Pointers returned by an earlier open() are dangling from here on.
        delete popup.data();
        popup = new NewNotebookPopup(&model, workspaceName, [this](bool p) { presented.append(p); }, &window);
        popup->setGeometry(window.rect());
        popup->show();
        return popup;
    }
};

// The id the artwork is drawn from, or a null id when the widget is not an IdentityArtworkView.
QUuid shownId(QWidget* artwork)
{
    auto* view = qobject_cast<IdentityArtworkView*>(artwork);
    return view ? view->id() : QUuid();
}

class NotebookDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thePopupSpeaksOfNotebooks_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("named") << "Biology" << "Lives in Biology and starts empty, ready for sources";
        QTest::newRow("not loaded") << "this workspace" << "Lives in this workspace and starts empty, ready for sources";
        QTest::newRow("markup stays text") << "<b>Bio</b>" << "Lives in <b>Bio</b> and starts empty, ready for sources";
    }
    void thePopupSpeaksOfNotebooks()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, subtitle);
        PopupRig rig;
        NewNotebookPopup* popup = rig.open(workspace);
        // Checked twice: as the static function returns it, and below as a label in the popup
        // carries it.
        QCOMPARE(NewNotebookPopup::subtitle(workspace), subtitle);
        QStringList texts;
        for (QLabel* label : popup->findChildren<QLabel*>())
            texts << label->text();
        // The joined texts are printed on failure, to show which labels were found instead.
        QVERIFY2(texts.contains(subtitle), qPrintable(texts.join(" | ")));
        QVERIFY(texts.contains(QStringLiteral("New notebook")));
        QVERIFY(texts.contains(QStringLiteral("NOTEBOOK NAME"))); // section labels are set in capitals
        QCOMPARE(popup->nameField()->placeholderText(), QStringLiteral("Long-context architectures"));
        // A screen reader hears the field's name, not its example.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(popup->nameField());
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Notebook name"));
        QCOMPARE(popup->createButton()->text(), QStringLiteral("Create notebook"));
        QVERIFY(qobject_cast<NotebookArtwork*>(popup->lookArtwork()));
    }

    void aBlankNameLeavesCreateDisabled()
    {
        PopupRig rig;
        NewNotebookPopup* popup = rig.open();
        popup->nameField()->setText(QStringLiteral("  \n "));
        QVERIFY(!popup->createButton()->isEnabled());
        // Return is a second way to create, so the disabled button alone would not prove that a
        // blank name is refused.
        QTest::keyClick(popup->nameField(), Qt::Key_Return);
        QVERIFY(rig.repository->createCalls.isEmpty());
    }

    // Return pressed twice while the first creation waits creates one notebook, under the look's id.
    void returnTwiceCreatesOneNotebookWithThePreviewedLook()
    {
        PopupRig rig;
        // Loads the projection first, so the creation starts from a loaded workspace.
        awaitTask(rig.model.refresh());
        Gate gate;
        rig.repository->createGate = &gate;
        NewNotebookPopup* popup = rig.open();
        // Moves away from the look the popup opened with, so the id checked below is the one
        // chosen last.
        popup->shuffleLook();
        const QUuid look = popup->appearanceID();
        popup->nameField()->setText(QStringLiteral(" Physics "));
        QTest::keyClick(popup->nameField(), Qt::Key_Return);
        QTest::keyClick(popup->nameField(), Qt::Key_Return);
        // The fake records a call before it waits at the gate, so the count is already meaningful
        // while the first creation is pending. A second call would show up here as 2.
        QCOMPARE(rig.repository->createCalls.size(), 1);
        QCOMPARE(rig.repository->createCalls.first().id, look);
        // The spaces around the typed name are trimmed before the request is made.
        QCOMPARE(rig.repository->createCalls.first().title, QStringLiteral("Physics"));
        gate.release();
        // Closing happens only after the gate opens and the event loop runs, hence the retrying
        // compare. The list must hold exactly one `false`, so a second close request arriving by
        // then would fail it.
        QTRY_COMPARE(rig.presented, QList<bool>{false});
        // The overview draws the new notebook's avatar as the mark that was previewed.
        const auto drawn = [](const std::function<void(QPainter&)>& draw) {
            QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter);
            return image;
        };
        const QUuid created = rig.repository->createCalls.first().id;
        // Both marks start at (9, 9) and the preview is 42 wide, which leaves a margin of 9 on
        // each side of the 60-pixel image (9 + 42 + 9). A mark with another size or offset would
        // therefore differ in the margin too.
        const QImage avatar = drawn([&](QPainter& p) { OverviewEmblems::paintNotebookAvatar(p, created, QPointF(9, 9)); });
        const QImage previewed = drawn([&](QPainter& p) {
            NotebookArtwork(shownId(popup->lookArtwork()), 42).paintEmblem(p, QRectF(9, 9, 42, 42));
        });
        // Alike to a rounding step in every channel.
        const auto alike = [](const QImage& a, const QImage& b) {
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    // A difference of 2 still passes and 3 fails: 100 matches 102 but not 103.
                    // Alpha is compared as well, so the outline must agree and not only the
                    // colours.
                    if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                        || std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2)
                        return false;
                }
            return true;
        };
        QVERIFY(alike(avatar, previewed));
    }

    void aFailureStaysOpenAndTheNextOpeningStartsClean()
    {
        PopupRig rig;
        // The return type is given because the body only throws and would otherwise be deduced as
        // void.
        rig.repository->createAnswer = [](const FakeExperienceRepository::CreateCall&) -> WorkspaceNotebook {
            throw RailwayClientError::invalidResponse();
        };
        NewNotebookPopup* popup = rig.open();
        const QUuid look = popup->appearanceID();
        popup->nameField()->setText(QStringLiteral("Physics"));
        QTest::keyClick(popup->nameField(), Qt::Key_Return);
        // The failure arrives through the event loop, so the test waits for the popup to leave its
        // creating state before reading the results.
        QTRY_VERIFY(!popup->isCreating());
        // No close request was made, and the name and look below are kept for another try.
        QVERIFY(rig.presented.isEmpty());
        QCOMPARE(popup->name(), QStringLiteral("Physics"));
        QCOMPARE(popup->appearanceID(), look);
        // isVisibleTo asks whether the label would show inside the popup, whatever the state of
        // the window around it.
        QVERIFY(popup->errorLabel()->isVisibleTo(popup));
        QCOMPARE(popup->errorLabel()->text(),
                 QStringLiteral("The notebook couldn\u2019t be created. Check your connection and try again."));

        // This deletes the first popup, so `popup` must not be used after it; `look` is a copy and
        // stays valid.
        NewNotebookPopup* again = rig.open();
        // The error is held by the model, which outlives the popup. Without being cleared on
        // opening it would greet the user in the new one.
        QCOMPARE(rig.model.mutationError(), std::nullopt);
        QVERIFY(!again->errorLabel()->isVisibleTo(again));
        QVERIFY(again->name().isEmpty());
        QVERIFY(again->appearanceID() != look);
    }

    void theConfirmationCountsOrNamesTheNotebooks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("one by its name") << 1 << "Delete 1 Notebook"
                                         << "This will permanently delete Physics and its questions and notebook-linked material.";
        QTest::newRow("three by their number") << 3 << "Delete 3 Notebooks"
                                               << "This will permanently delete 3 selected notebooks and their questions and notebook-linked material.";
        // Zero takes the plural and the counted wording; only exactly one notebook is called by
        // its name.
        QTest::newRow("none left") << 0 << "Delete 0 Notebooks"
                                   << "This will permanently delete 0 selected notebooks and their questions and notebook-linked material.";
    }
    void theConfirmationCountsOrNamesTheNotebooks()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QList<WorkspaceNotebook> notebooks;
        // Only the first is called Physics. The rows with more than one expect a number, so none
        // of these names may appear in their message.
        for (int n = 1; n <= count; ++n)
            notebooks << experienceNotebook(n, n == 1 ? QStringLiteral("Physics") : QStringLiteral("Other"));
        // Never opened: the title, message and flags can be read straight after construction.
        NotebookDeleteConfirmationView sheet(notebooks, [] {});
        QCOMPARE(sheet.title(), title);
        QCOMPARE(sheet.messageText(), message);
        QVERIFY(sheet.requiresTypedConfirmation());
        QVERIFY(sheet.dismissesOnConfirm());
        QCOMPARE(sheet.confirmTitle(), QStringLiteral("Delete"));
        QCOMPARE(sheet.closeButton()->accessibleName(), QStringLiteral("Close notebook delete confirmation"));
    }

    void aNameWithMarkupIsShownAsWritten()
    {
        NotebookDeleteConfirmationView sheet({experienceNotebook(1, QStringLiteral("<i>Physics</i>"))}, [] {});
        QVERIFY(sheet.messageText().contains(QStringLiteral("<i>Physics</i>")));
    }

    void onlyTheTypedWordConfirmsAndTheSheetClosesFirst()
    {
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts as true so that the last check also fails if `finished` is never emitted.
        bool confirmedBeforeClosing = true;
        int confirmed = 0;
        auto* sheet = new NotebookDeleteConfirmationView({experienceNotebook(1, QStringLiteral("Physics"))}, [&] {
            ++confirmed;
        }, &window);
        // Notes at the moment of closing whether the callback had already run.
        QObject::connect(sheet, &QDialog::finished, &window, [&] { confirmedBeforeClosing = confirmed > 0; });
        // open() returns at once, unlike exec(), so the test can go on to type into the sheet.
        sheet->open();
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("delete"));
        // The word is case-sensitive: "delete" does not unlock the button.
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Goes past the disabled button, to show that the step itself checks the typed word as
        // well.
        sheet->confirmStep();
        QCOMPARE(confirmed, 0);
        sheet->confirmationField()->clear();
        QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
        // The callback has run exactly once by the time the click returns, with no waiting needed.
        QCOMPARE(confirmed, 1);
        QVERIFY(!sheet->isVisible());
        QVERIFY(!confirmedBeforeClosing); // dismissed before `confirm` ran
    }
};

TOVAN_TEST(NotebookDialogsTest)

} // namespace notebookdialogstest

#include "tst_NotebookDialogs.moc"
