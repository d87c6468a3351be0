// A keystroke in the workspace directory's search over 2,000 workspaces: the query written to the
// model, the filter, the recent cards and the page of rows made again, and the screen laid out.
//   bench_workspace_directory
// Goal: 16 ms a keystroke.

#include "contracts/home/HomeDashboard.h"
#include "workspaces/view/WorkspaceDirectoryView.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QTest>

using namespace tovan;

namespace {

HomeDashboard largeDashboard()
{
    const QStringList words{"Cell", "Biology", "History", "Membrane", "Protein", "Enzyme", "Glucose", "Physics"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    HomeDashboard d;
    for (int i = 0; i < 2000; ++i) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = words[i % words.size()] + u' ' + words[(i / 8) % words.size()] + u' ' + QString::number(i);
        if (i % 3)
            w.focus = QStringLiteral("Step %1 of the %2 pathway").arg(i % 9).arg(words[(i / 3) % words.size()]);
        w.lastActivityAt = now.addSecs(-37 * i);
        w.questionCount = i % 40;
        w.sourceCount = i % 7;
        w.notebookCount = i % 4;
        d.workspaces << w;
    }
    return d;
}

} // namespace

class WorkspaceDirectoryBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keystrokeOverTwoThousandWorkspaces()
    {
        QWidget host;
        host.resize(1400, 900);
        auto* model = new WorkspaceDirectoryModel(largeDashboard(), {});
        auto* view = new WorkspaceDirectoryView(model, {}, &host);
        view->resize(host.size());
        host.show();
        const QStringList queries{"ce", "cel", "cell", "memb", "protein", "zz", "step 4", "Gluc", ""};
        int i = 0;
        QBENCHMARK {
            view->searchField()->setText(queries[i % queries.size()]);
            model->setQuery(queries[i++ % queries.size()]);
            view->layout()->activate();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
};

QTEST_MAIN(WorkspaceDirectoryBench)
#include "bench_workspace_directory.moc"
