// Renders the canvas question search panel offscreen into PNGs, light and dark, so its look can be
// checked by eye:
//   bench_render_canvas_search <folder> [--scale N] [--only name]
// Pictures: "search-results" (four matches, the second under the pointer), "search-many" (ten
// matches, scrolled), "search-not-found" (a text that matches nothing), "search-blank" (a text of
// spaces: the field and its clear button only), "search-empty" (the bare field), "search-no-nodes" (a
// notebook without questions).

#include "OfflineCanvasRepository.h"
#include "PictureProgram.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/toolbar/CanvasSearchPanel.h"
#include "canvas/view/toolbar/CanvasSearchResultList.h"

#include <QScrollBar>
#include <QTimer>

#include <list>
#include <memory>

using namespace tovan;

namespace {
namespace searchpictures {

using tovan::pictures::Picture;

QUuid sampleID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

CanvasQuestion sample(int n, const QString& text, const QString& answer, std::optional<int> parent = std::nullopt,
                      CanvasEdgeType edge = CanvasEdgeType::followup)
{
    CanvasQuestion q;
    q.id = sampleID(n);
    if (parent) {
        q.parentId = sampleID(*parent);
        q.edgeType = edge;
    } else {
        q.edgeType = CanvasEdgeType::tangent; // a root names its kind whatever its edge type says
    }
    q.questionText = text;
    q.answerText = answer;
    q.answerStatus = CanvasAnswerStatus::ready;
    q.createdAt = QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC).addSecs(n);
    q.updatedAt = q.createdAt;
    return q;
}

QList<CanvasQuestion> notebook()
{
    return {
        sample(1, QStringLiteral("Why does light bend when it enters water?"), QStringLiteral("Refraction: light slows down.")),
        sample(2, QStringLiteral("What sets the refractive index of a medium?"),
               QStringLiteral("How strongly the medium's electrons answer the light's field."), 1),
        sample(3, QStringLiteral("Is a rainbow the same effect as a prism splitting white light into colours?"),
               QStringLiteral("Yes, dispersion by refraction in droplets."), 1, CanvasEdgeType::tangent),
        sample(4, QStringLiteral("Can light bend around a corner?"), QStringLiteral("Diffraction, at the scale of its wavelength."), 2),
        sample(5, QStringLiteral("Why is the sky blue?"), QStringLiteral("Rayleigh scattering.")),
    };
}

QList<CanvasQuestion> manyQuestions()
{
    QList<CanvasQuestion> questions;
    for (int n = 1; n <= 10; ++n)
        questions.append(sample(n, QStringLiteral("Light question number %1 about lenses").arg(n), QStringLiteral("An answer."),
                                n > 1 ? std::optional<int>(n - 1) : std::nullopt,
                                n % 3 ? CanvasEdgeType::followup : CanvasEdgeType::tangent));
    return questions;
}

// Models live as long as the program; each picture's stage is rebuilt per scheme.
std::list<std::unique_ptr<pictures::OfflineCanvasRepository>> repositories;
std::list<std::unique_ptr<NotebookCanvasModel>> models;

CanvasSearchPanel* panelOn(QWidget* stage, QList<CanvasQuestion> questions, const QString& text)
{
    repositories.push_back(std::make_unique<pictures::OfflineCanvasRepository>());
    models.push_back(std::make_unique<NotebookCanvasModel>(sampleID(900), std::nullopt, std::nullopt, *repositories.back()));
    NotebookCanvasModel& model = *models.back();
    model.setQuestions(std::move(questions));
    model.setSearchText(text);
    auto* panel = new CanvasSearchPanel(model, stage);
    panel->move(CanvasSearchPanel::shadowMargin, 20);
    return panel;
}

QList<Picture> all()
{
    const QSize size(304 + 2 * CanvasSearchPanel::shadowMargin, 420);
    return {
        {QStringLiteral("search-results"), size,
         [](QWidget* stage, ColorScheme) {
             auto* panel = panelOn(stage, notebook(), QStringLiteral("light"));
             panel->resultList()->setHoveredID(sampleID(2));
         }},
        {QStringLiteral("search-many"), size,
         [](QWidget* stage, ColorScheme) {
             auto* panel = panelOn(stage, manyQuestions(), QStringLiteral("lenses"));
             // Once laid out, when the list has its range.
             QTimer::singleShot(0, panel, [panel] { panel->resultList()->verticalScrollBar()->setValue(60); });
         }},
        {QStringLiteral("search-not-found"), QSize(size.width(), 160),
         [](QWidget* stage, ColorScheme) { panelOn(stage, notebook(), QStringLiteral("zebra")); }},
        {QStringLiteral("search-no-nodes"), QSize(size.width(), 160),
         [](QWidget* stage, ColorScheme) { panelOn(stage, {}, QStringLiteral("light")); }},
        {QStringLiteral("search-blank"), QSize(size.width(), 110),
         [](QWidget* stage, ColorScheme) { panelOn(stage, notebook(), QStringLiteral("   ")); }},
        {QStringLiteral("search-empty"), QSize(size.width(), 110),
         [](QWidget* stage, ColorScheme) { panelOn(stage, notebook(), QString()); }},
    };
}

} // namespace searchpictures
} // namespace

int main(int argc, char** argv)
{
    return pictures::runPictureProgram(argc, argv, "bench_render_canvas_search", searchpictures::all);
}
