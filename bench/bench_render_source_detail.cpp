// Renders the source detail screen offscreen into PNGs, light and dark, for checking its look by eye:
//   bench_render_source_detail <folder> [--scale N] [--only name]
// Pictures: loading, failed, the failed-processing and processing cards, the loaded screen wide
// and narrow, and a topic expanded with its steps (and one whose steps are loading).

#include "PictureProgram.h"

#include "GatedSourceRepository.h"
#include "SourceDetailSamples.h"

#include "foundation/Async.h"
#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailView.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace tovan;
namespace samples = tovan::test::sourcedetailsamples;

namespace {

using pictures::Picture;

QWidget* header()
{
    auto* label = new QLabel(QStringLiteral("Biology  \u203A  Sources"));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(36, 14, 36, 6);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The real screen over a gated repository: `detail` answers at once; none leaves it loading;
// `failure` fails the load.
struct Shown {
    std::shared_ptr<SourceDetailModel> model;
    test::GatedSourceRepository* repository;
};
Shown show(QWidget* stage, std::optional<SourceDetail> detail, std::exception_ptr failure = nullptr)
{
    auto* repository = new test::GatedSourceRepository; // outlives the picture: the program ends soon after
    repository->autoRelease = detail.has_value() || failure;
    if (detail)
        repository->detail = *detail;
    if (failure)
        repository->failures.insert(QStringLiteral("detail ") + test::GatedSourceRepository::id(samples::sourceID), failure);
    auto model = SourceDetailModel::create({samples::sourceID, [] () -> QCoro::Task<void> { co_return; }, nullptr, [] {},
                                            repository});
    auto* view = new SourceDetailView(header(), model, [] {}, stage);
    auto* layout = new QVBoxLayout(stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return {model, repository};
}

QList<Picture> pictureList()
{
    return {
        {QStringLiteral("source-detail-loading"), {900, 560}, [](QWidget* stage, ColorScheme) { show(stage, std::nullopt); }},
        {QStringLiteral("source-detail-failed"), {900, 560},
         [](QWidget* stage, ColorScheme) {
             show(stage, std::nullopt, std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet)));
         }},
        {QStringLiteral("source-detail-processing-failed"), {1000, 520},
         [](QWidget* stage, ColorScheme) { show(stage, samples::processingFailed()); }},
        {QStringLiteral("source-detail-processing"), {1000, 520},
         [](QWidget* stage, ColorScheme) { show(stage, samples::processing(SourceProcessingStage::chunking)); }},
        {QStringLiteral("source-detail-wide"), {1240, 1000}, [](QWidget* stage, ColorScheme) { show(stage, samples::readyPDF()); }},
        {QStringLiteral("source-detail-narrow"), {720, 1500}, [](QWidget* stage, ColorScheme) { show(stage, samples::readyPDF()); }},
        {QStringLiteral("source-detail-topic-expanded"), {1240, 1100},
         [](QWidget* stage, ColorScheme) {
             SourceDetail detail = samples::readyPDF();
             detail.workspaceNotebooks.clear();
             detail.linkedNotebookIDs.clear();
             const Shown shown = show(stage, detail);
             QTimer::singleShot(0, stage, [shown, detail] {
                 shown.model->toggleTopic(detail.extraction->chapters[0].topics[0]);
             });
         }},
        {QStringLiteral("source-detail-steps-loading"), {1240, 900},
         [](QWidget* stage, ColorScheme) {
             SourceDetail detail = samples::readyPDF();
             detail.linkedNotebookIDs.clear();
             const Shown shown = show(stage, detail);
             QTimer::singleShot(0, stage, [shown, detail] {
                 // Steps are asked for and never answered: the loading line stays.
                 shown.repository->autoRelease = false;
                 shown.model->toggleTopic(detail.extraction->chapters[2].topics[0]);
             });
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_source_detail", pictureList);
}
