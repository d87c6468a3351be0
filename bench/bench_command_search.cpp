// A keystroke in the command search over a large dashboard: the local pass (filter, merge, cap,
// grouping) and the result list laid out again.
//   bench_command_search
// Goal: 16 ms a keystroke over 2,000 workspaces and questions.

#include "foundation/ContinuousClock.h"
#include "home/view/CommandSearchDialog.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace tovan;

namespace {

// The backend never answers: only the local pass is measured.
class SilentSearch final : public GlobalSearchService {
public:
    QCoro::Task<GlobalSearchResponse> search(QString, GlobalSearchMode, std::stop_token) const override { return never(); }

private:
    static QCoro::Task<GlobalSearchResponse> never()
    {
        static async::Wakeup wake;
        co_await qCoro(&wake, &async::Wakeup::fire);
        co_return {};
    }
};

HomeDashboard largeDashboard()
{
    HomeDashboard d;
    const QStringList topics{"cell", "membrane", "energy", "glucose", "enzyme", "protein", "gene", "neuron"};
    for (int i = 0; i < 1000; ++i) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QStringLiteral("Workspace %1 on %2 biology").arg(i).arg(topics[i % topics.size()]);
        w.questionCount = i % 40;
        w.notebookCount = i % 7;
        d.workspaces << w;
        HomeQuestion q;
        q.id = QUuid::createUuid();
        q.workspaceID = w.id;
        q.notebookID = QUuid::createUuid();
        q.text = QStringLiteral("How does the %1 take part in step %2 of the process?").arg(topics[(i * 3) % topics.size()]).arg(i);
        q.status = i % 2 ? QStringLiteral("answered") : QStringLiteral("open");
        d.searchQuestions << q;
    }
    return d;
}

// A clock whose timers never come due, so no remote pass starts.
class StoppedClock final : public ContinuousClock {
public:
    Duration now() const override { return {}; }

protected:
    void rearm() override {}
};

} // namespace

class CommandSearchBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keystrokeOverTwoThousandItems()
    {
        StoppedClock clock;
        QWidget host;
        host.resize(1000, 700);
        auto* dialog = new CommandSearchDialog(largeDashboard(), std::make_shared<SilentSearch>(), clock, {}, &host);
        host.show();
        const QStringList queries{"ce", "cel", "cell", "memb", "protein", "zz", "enzyme step 4", "Gluc"};
        int i = 0;
        QBENCHMARK {
            dialog->queryField()->setText(queries[i++ % queries.size()]);
            dialog->resultsArea()->widget()->layout()->activate();
        }
    }
};

QTEST_MAIN(CommandSearchBench)
#include "bench_command_search.moc"
