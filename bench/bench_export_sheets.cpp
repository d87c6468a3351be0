// The study-guide sheet with 500 notebooks: opening it (built, laid out and painted once) and one
// notebook toggled to the sheet drawn again. Goals: opening ≤ 50 ms, a toggle ≤ 16 ms.
//   bench_export_sheets

#include "BenchTiming.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "foundation/UuidText.h"

#include <QApplication>

#include <cstdio>

using namespace tovan;

namespace {

WorkspaceExportOptions manyNotebooks(int count)
{
    WorkspaceExportOptions o;
    o.workspace.name = QStringLiteral("Large workspace");
    for (int i = 0; i < count; ++i) {
        ExportNotebookOption n;
        // The number is padded to the 12 digits of a UUID's last group, from 000000001000 to
        // 000000001499 for 500 notebooks, so each id parses and differs.
        n.id = *uuid::parse(QStringLiteral("5eed001c-0000-4000-8000-%1").arg(i + 1000, 12, 10, QLatin1Char('0')));
        n.title = QStringLiteral("Notebook %1").arg(i + 1);
        // Runs from 1 to 7 and round again, so no notebook is without notes.
        n.noteCount = 1 + i % 7;
        o.notebooks.append(n);
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const WorkspaceExportOptions options = manyNotebooks(500);
    QWidget window;
    window.resize(900, 700);
    window.show();

    // Each run also destroys its sheet, so that cost is counted too. grab() paints at once,
    // without waiting for the event loop.
    const auto open = benchtiming::median(9, [&] {
        StudyGuideExportSheet sheet(nullptr, options, &window);
        sheet.show();
        sheet.grab();
    });
    StudyGuideExportSheet sheet(nullptr, options, &window);
    sheet.show();
    // Drawn once untimed, so the first toggle doesn't pay for the first layout.
    sheet.grab();
    int n = 0;
    const auto toggle = benchtiming::median(31, [&] {
        // Each run takes the next index, going back to 0 after 499.
        sheet.toggleNotebook(sheet.selection().notebooks[n++ % 500].id);
        sheet.grab();
    });
    std::printf("study-guide sheet, 500 notebooks, opened: %s (goal 50 ms)\n", qPrintable(benchtiming::ms(open)));
    std::printf("one notebook toggled, redrawn: %s (goal 16 ms)\n", qPrintable(benchtiming::ms(toggle)));
    return 0;
}
