// Renders the export sheets, the Media menu and the selection marks offscreen into PNGs, light and
// dark, so their look can be checked by eye:
//   bench_render_export_sheets <folder> [--scale N] [--only name]

#include "PictureProgram.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/SelectionMark.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "foundation/UuidText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>

using namespace tovan;

namespace {
namespace exportpictures {

using tovan::pictures::Picture;

// Gives the same id for the same number in each run: n is padded with zeros to the twelve digits
// of the last group, so pid(11) ends in 000000000011. The parse result is dereferenced unchecked,
// so n must not be negative or longer than twelve digits.
QUuid pid(int n)
{
    return *uuid::parse(QStringLiteral("5eed001c-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Numbers the notebooks pid(10) to pid(13) in list order and sums the totals from the same rows,
// adding 29 notes and 13 cards, so the totals agree with the list.
WorkspaceExportOptions sampleOptions()
{
    WorkspaceExportOptions o;
    o.workspace.id = pid(1);
    o.workspace.name = QStringLiteral("Biology 101");
    // Title, notes, cards. The rows cover a notebook with both, a long title with a single card,
    // an empty notebook, and one with notes but no cards.
    const QList<std::tuple<QString, qint64, qint64>> notebooks = {
        {QStringLiteral("Cells & Tissues"), 14, 12},
        {QStringLiteral("Genetics and heredity: Mendel, Punnett squares and beyond"), 9, 1},
        {QStringLiteral("Ecology"), 0, 0},
        {QStringLiteral("Evolution"), 6, 0},
    };
    // Starts clear of pid(1), the workspace's id. The order matters to all(), which picks the
    // second notebook, "Genetics and heredity…", as pid(11).
    int n = 10;
    for (const auto& [title, notes, cards] : notebooks) {
        ExportNotebookOption option;
        option.id = pid(n++);
        option.title = title;
        option.noteCount = notes;
        option.cardCount = cards;
        o.notebooks.append(option);
        o.totals.noteCount += notes;
        o.totals.cardCount += cards;
    }
    return o;
}

// A sheet drawn inside the stage, centred, instead of in a window of its own.
template <typename Sheet> Sheet* placed(QWidget* stage)
{
    auto* sheet = new Sheet(nullptr, sampleOptions(), stage);
    // Drops the window type so that the sheet is an ordinary child and move() counts in stage
    // coordinates. Changing the flags can hide a widget, hence the show() below.
    sheet->setWindowFlags(Qt::Widget);
    sheet->setParent(stage);
    // Only the top is held at zero: a sheet taller than the stage starts at its upper edge and is
    // cut off below, while one that is too wide overhangs both sides equally.
    sheet->move((stage->width() - sheet->width()) / 2, std::max(0, (stage->height() - sheet->height()) / 2));
    sheet->show();
    return sheet;
}

// Five sheet pictures at each of two stage sizes, then the menu and the marks: twelve in all. The
// list holds only functions, so no widget exists until a picture is drawn.
QList<Picture> all()
{
    QList<Picture> list;
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
        // The size becomes part of the name, as in "anki-workspace-1600x1000", which keeps the two
        // sizes from sharing a name.
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        list.append({QStringLiteral("anki-workspace") + suffix, size,
                     [](QWidget* stage, ColorScheme) { placed<AnkiExportSheet>(stage); }});
        list.append({QStringLiteral("anki-notebook") + suffix, size, [](QWidget* stage, ColorScheme) {
                         placed<AnkiExportSheet>(stage)->setScope(AnkiExportScope::notebook(pid(11)));
                     }});
        list.append({QStringLiteral("guide-opening") + suffix, size,
                     [](QWidget* stage, ColorScheme) { placed<StudyGuideExportSheet>(stage); }});
        list.append({QStringLiteral("guide-partly") + suffix, size, [](QWidget* stage, ColorScheme) {
                         // Toggles a single notebook of the four on the sheet that is already
                         // shown.
                         placed<StudyGuideExportSheet>(stage)->toggleNotebook(pid(11));
                     }});
        list.append({QStringLiteral("guide-notion") + suffix, size, [](QWidget* stage, ColorScheme) {
                         placed<StudyGuideExportSheet>(stage)->setFormat(StudyGuideExportFormat::notion);
                     }});
    }
    list.append({QStringLiteral("media-menu-hovered"), QSize(320, 220), [](QWidget* stage, ColorScheme) {
                     auto* menu = new WorkspaceMediaMenu(1, [] {}, [] {}, stage);
                     menu->move(20, 20);
                     menu->show();
                     // Sends the hover by hand to the second row, as no pointer rests on it.
                     // sendEvent() delivers before it returns, so the event can live on the stack.
                     QEvent enter(QEvent::HoverEnter);
                     QCoreApplication::sendEvent(menu->rowButtons()[1], &enter);
                 }});
    list.append({QStringLiteral("selection-marks"), QSize(220, 80), [](QWidget* stage, ColorScheme) {
                     auto* row = new QHBoxLayout(stage);
                     const QColor green = AnkiExportSheet::studyGreen();
                     // Six marks from left to right: each style unselected, then selected.
                     for (SelectionMarkStyle style :
                          {SelectionMarkStyle::radio, SelectionMarkStyle::radioCheck, SelectionMarkStyle::check})
                         for (bool selected : {false, true})
                             row->addWidget(new SelectionMark(selected, style, green, stage));
                 }});
    return list;
}

} // namespace exportpictures
} // namespace

int main(int argc, char** argv)
{
    return tovan::pictures::runPictureProgram(argc, argv, "bench_render_export_sheets", exportpictures::all);
}
