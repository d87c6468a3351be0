/*
 * Checks how the presenter swaps a list widget for a source's detail view and back as the
 * presented source id changes. A rig wires the presenter to a test repository, an activity manager
 * and counting callbacks. The single test then runs one long cycle of presenting, mutating, going
 * back and presenting again. Its steps share the rig's counters, so each expected count depends on
 * the steps before it.
 */
#include "GatedSourceRepository.h"
#include "SourceDetailSamples.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using tovan::SourceDetailView;
using tovan::WorkspaceSourceDetailPresenter;
using tovan::test::GatedSourceRepository;
namespace samples = tovan::test::sourcedetailsamples;

namespace presentertest {

// The presenter is declared last and so destroyed first, while the repository and manager it
// points to still exist. The callbacks capture this, so the rig has to stay where it was built.
struct Rig {
    GatedSourceRepository repository;
    tovan::BackgroundActivityManager manager{std::nullopt, std::nullopt};
    int refreshes = 0;
    int navigations = 0;
    int headers = 0;
    QLineEdit* search = new QLineEdit; // stands for the list face and its state
    std::unique_ptr<WorkspaceSourceDetailPresenter> presenter;

    Rig()
    {
        repository.autoRelease = true;
        repository.detail = samples::readyPDF();
        presenter = std::make_unique<WorkspaceSourceDetailPresenter>(
            WorkspaceSourceDetailPresenter::Services{&repository,
                                                      [this]() -> QCoro::Task<void> {
                                                          // A QCoro task starts at the call and this body
                                                          // never suspends, so the count has already gone up
                                                          // when the call returns.
                                                          ++refreshes;
                                                          co_return;
                                                      },
                                                      &manager, [this] { ++navigations; }},
            [this] {
                // One count per header built, which lets the test tell a rebuilt detail from a
                // kept one.
                ++headers;
                auto* header = new QLabel(QStringLiteral("Biology"));
                header->setObjectName(QStringLiteral("workspaceHeader"));
                return header;
            },
            search);
        presenter->resize(1000, 800);
        // isVisible is true for a child widget only when its ancestors are shown too, so the
        // visibility checks need the presenter on screen.
        presenter->show();
        QCoreApplication::processEvents();
    }
};

} // namespace presentertest

class WorkspaceSourceDetailPresenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detailTakesThePlaceOfTheList()
    {
        presentertest::Rig rig;
        rig.search->setText(QStringLiteral("membrane"));
        QVERIFY(rig.search->isVisible());
        QVERIFY(!rig.presenter->detailView());
        QSignalSpy changes(rig.presenter.get(), &WorkspaceSourceDetailPresenter::presentedSourceIDChanged);
        rig.presenter->setPresentedSourceID(samples::sourceID);
        QCoreApplication::processEvents();
        SourceDetailView* detail = rig.presenter->detailView();
        QVERIFY(detail);
        QVERIFY(detail->isVisible());
        QVERIFY(!rig.search->isVisible());
        QCOMPARE(changes.count(), 1);
        // A fresh model for that source, with the screen's header, loaded on showing.
        QCOMPARE(detail->model()->sourceID(), samples::sourceID);
        QCOMPARE(detail->model()->repository(), &rig.repository);
        QCOMPARE(detail->model()->backgroundActivities(), &rig.manager);
        QCOMPARE(rig.headers, 1);
        QVERIFY(detail->findChild<QLabel*>(QStringLiteral("workspaceHeader")));
        QCOMPARE(rig.repository.calls, QStringList{"detail " + GatedSourceRepository::id(samples::sourceID)});
        QCOMPARE(detail->face(), SourceDetailView::Face::loaded);

        // The sources screen's refresh is the detail's afterMutation; its navigation the activity's action.
        tovan::test::awaitTask(detail->model()->setNotebookLink(samples::numbered(5, 2), true));
        // Checked before the retry runs, so whatever the retry does to this count plays no part.
        QCOMPARE(rig.refreshes, 1);
        tovan::test::awaitTask(detail->model()->retryParsing());
        rig.manager.performAction(tovan::SourceDetailModel::activityID(samples::sourceID));
        QCOMPARE(rig.navigations, 1);

        // The same id keeps the screen; "Sources" brings the list back as it was.
        rig.presenter->setPresentedSourceID(samples::sourceID);
        QCOMPARE(rig.presenter->detailView(), detail);
        auto* back = detail->detailColumn()->findChild<QAbstractButton*>(QStringLiteral("sourcesButton"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(rig.presenter->presentedSourceID(), std::nullopt);
        QVERIFY(!rig.presenter->detailView());
        QVERIFY(rig.search->isVisible());
        QCOMPARE(rig.search->text(), QStringLiteral("membrane"));
        // One signal for presenting and one for going back; setting the same id in between sent
        // none.
        QCOMPARE(changes.count(), 2);

        // Presenting again makes a new model.
        rig.presenter->setPresentedSourceID(samples::sourceID);
        QVERIFY(rig.presenter->detailView());
        // A second header means the detail was built anew instead of being brought back.
        QCOMPARE(rig.headers, 2);
    }
};

// The Q_OBJECT class lives in a .cpp, so its moc output is included below, after the class
// definition.
TOVAN_TEST(WorkspaceSourceDetailPresenterTest)
#include "tst_WorkspaceSourceDetailPresenter.moc"
