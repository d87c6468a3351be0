// One search keystroke in the Sources screen of a workspace of 5,000 sources, from the field's edit
// to the redrawn page (filter, chips, table rows, painted):
//   bench_workspace_sources
// Prints the median wall and processor time of a keystroke over 40 keystrokes, and of a page move.

#include "../tests/sources/FakeSourceRepository.h"

#include "BenchTiming.h"

#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimeZone>

using namespace tovan;

namespace {
namespace benchworkspacesources_detail {

// Drives the Sources screen through its own widgets and prints median times for a keystroke and a
// page move. A fake repository answers with the snapshot generated here, the model loads it, and
// the timing starts only once the window is exposed and the snapshot has arrived. Both measured
// actions work on the same model and view, so the page moves start from the query and page the
// keystrokes left behind.
SourceDirectorySnapshot bigWorkspace(int count)
{
    const char* words[] = {"Ribosome", "Golgi", "Cytoskeleton", "Meiosis", "Enzyme", "Signal", "Protein", "Nuclear",
                           "Lysosome", "Apoptosis", "Chromatin", "Vesicle", "Lecture", "Review", "Atlas", "Notes"};
    const char* mimes[] = {"application/pdf", "text/markdown", "text/plain",
                           "application/vnd.openxmlformats-officedocument.presentationml.presentation"};
    SourceDirectorySnapshot s;
    s.contractVersion = QStringLiteral("source-ingestion-v1");
    s.workspaceName = QStringLiteral("Cell Biology");
    for (int i = 0; i < count; ++i) {
        SourceDirectoryItem item;
        item.id = QUuid::createUuid();
        // The first word changes with each source and the second after every 16, so source 18 is
        // "Cytoskeleton Golgi 18". Word pairs repeat after 256 sources; the number keeps titles
        // distinct.
        item.title = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(words[i % 16]), QString::fromUtf8(words[(i / 16) % 16]),
                                                     QString::number(i));
        item.mimeType = QString::fromUtf8(mimes[i % 4]);
        item.storagePath = QStringLiteral("workspaces/x/%1").arg(QString::number(i));
        // Each source is one hour older than the one before, so no two share a creation time.
        item.createdAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc()).addSecs(-3600 * i);
        item.ingestion.status = SourceIngestionStatus::uploaded;
        // Sources 0, 97, 194 and so on fail, which makes 52 of 5,000; the rest are ready.
        item.processing.stage = i % 97 == 0 ? SourceProcessingStage::failed : SourceProcessingStage::ready;
        // Every third source belongs to one notebook, 1,667 of 5,000. Each gets its own notebook
        // id, though the title is the same.
        if (i % 3 == 0)
            item.notebooks.append({QUuid::createUuid(), QStringLiteral("Energy in the Cell"), {}});
        s.sources.append(item);
    }
    return s;
}

} // namespace benchworkspacesources_detail
} // namespace

int main(int argc, char** argv)
{
    using namespace benchworkspacesources_detail;
    QApplication app(argc, argv);
    // Declared before the coordinator and the model, which are given its address, so it is
    // destroyed after them.
    BackgroundActivityManager activities;
    auto repository = std::make_shared<test::FakeSourceRepository>();
    // The answer is in place before the model exists, so a load finds it whenever it starts.
    repository->directories.answer = bigWorkspace(5000);
    auto processing = std::make_shared<SourceProcessingCoordinator>(&activities);
    WorkspaceSourcesModel model({QUuid::createUuid(), repository, processing, &activities, [] {}});
    WorkspaceSourcesView view([] { return nullptr; }, &model, [] {});
    view.resize(1600, 1000);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    // Waits about two seconds at most, in steps of 10 ms. qWait runs the event loop, which lets a
    // load that finishes through events complete.
    for (int i = 0; i < 200 && !model.loadedSnapshot(); ++i)
        QTest::qWait(10);
    // Without a snapshot the figures would describe an empty screen, and the table refresh below
    // would dereference null.
    if (!model.loadedSnapshot())
        return 1;
    QCoreApplication::processEvents();

    // Keystrokes alternate between typing a letter and taking it away, so every one filters all 5,000.
    const QString letters = QStringLiteral("protein");
    int n = 0;
    auto keystroke = [&] {
        QLineEdit* field = view.searchField();
        // Even calls type and odd calls delete: n = 0 types "p", 1 removes it, 2 types "r". The
        // field therefore holds one letter at most, and after seven letters the sequence starts
        // over.
        if (n % 2 == 0)
            QTest::keyClick(field, letters.at((n / 2) % letters.size()).toLatin1());
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        ++n;
        // The redrawn page: deferred deletions of the old rows, then a synchronous paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Comes after the deletions, so the layout no longer counts the old rows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // repaint() paints before it returns, whereas update() would leave the painting to a later
        // event, outside the timing.
        view.repaint();
    };
    for (int i = 0; i < 4; ++i)
        keystroke(); // warm-up: fonts, first layouts
    const benchtiming::Figure typed = benchtiming::median(40, keystroke);

    auto pageMove = [&] {
        // While a later page exists this clicks the next button; on the last page it writes an
        // empty query instead, so such calls are part of the median too.
        if (model.page() < model.pageCount())
            view.table()->nextButton()->click();
        else
            model.setQuery(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        view.repaint();
    };
    const benchtiming::Figure paged = benchtiming::median(40, pageMove);

    QTextStream out(stdout);
    // Being set is enough, even to an empty value. The parts are timed after both main figures, so
    // they cannot disturb them.
    if (qEnvironmentVariableIsSet("TOVAN_BENCH_PARTS")) {
        out << "filteredSources: " << benchtiming::ms(benchtiming::median(20, [&] { (void)model.filteredSources(); })) << "\n";
        out << "kindOptions: " << benchtiming::ms(benchtiming::median(20, [&] { (void)model.kindOptions(); })) << "\n";
        out << "failedSources: " << benchtiming::ms(benchtiming::median(20, [&] { (void)model.failedSources(); })) << "\n";
        // Fetched once outside the timing, so the refresh figure covers the table alone.
        const QList<qsizetype> all = model.filteredIndices();
        out << "table refresh: "
            << benchtiming::ms(benchtiming::median(20, [&] { view.table()->refresh(*model.loadedSnapshot(), all); })) << "\n";
        out << "repaint: " << benchtiming::ms(benchtiming::median(20, [&] { view.repaint(); })) << "\n";
        // Switches between "p" and an empty query, so each call changes the query.
        out << "setQuery: " << benchtiming::ms(benchtiming::median(20, [&] { model.setQuery(model.query().isEmpty() ? QStringLiteral("p") : QString()); })) << "\n";
    }
    out << "search keystroke over 5000 sources to the redrawn page: " << benchtiming::ms(typed) << " (goal 16 ms)\n";
    out << "page move over 5000 sources: " << benchtiming::ms(paged) << "\n";
    return 0;
}
