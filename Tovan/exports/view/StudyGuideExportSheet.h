/*
 * Declares a sheet whose changing state is one selection value. The public slots-like methods are
 * what its buttons call, and each real change goes through refresh() to reach the controls; the
 * accessors expose the resulting state and widgets.
 */
#pragma once

#include "contracts/exports/StudyGuideExportSelection.h"
#include "contracts/exports/WorkspaceExportOptions.h"
#include "exports/view/ExportSheet.h"

#include <memory>

class QLabel;

namespace tovan {

class ExportSheetButton;
class WorkspaceMediaModel;

// The sheet that exports the saved notes of chosen notebooks as a study guide in one of four
// formats. It opens on PDF with every notebook that has a saved note selected.
class StudyGuideExportSheet : public ExportSheet {
    Q_OBJECT
public:
    static QColor studyGreen() { return QColor::fromRgbF(0.12f, 0.49f, 0.27f); }

    StudyGuideExportSheet(std::shared_ptr<WorkspaceMediaModel> model, WorkspaceExportOptions options, QWidget* parent);

    // A reference to the live selection, so its contents change with later clicks; copy it to keep
    // a snapshot.
    const StudyGuideExportSelection& selection() const { return m_selection; }
    void setFormat(StudyGuideExportFormat format);
    void toggleNotebook(const QUuid& id);
    void pressAllNotebooks();
    void selectAll();
    void clearAll();

    // Reads the label itself, so it gives the text of the latest refresh().
    QString summaryText() const;
    const QList<ExportSheetButton*>& formatCards() const { return m_cards; }
    ExportSheetButton* allNotebooksRow() const { return m_allRow; }
    const QList<ExportSheetButton*>& notebookRows() const { return m_rows; }
    ExportSheetButton* selectAllButton() const { return m_selectAll; }
    ExportSheetButton* clearAllButton() const { return m_clearAll; }

protected:
    QCoro::Task<bool> startExport() override;
    void refresh() override;

private:
    ExportSheetButton* makeCard(StudyGuideExportFormat format);
    ExportSheetButton* makeRow(const QString& title, qint64 count, const QUuid& id, bool allRow);
    ExportSheetButton* makeTextButton(const QString& text, bool clears);
    QWidget* makeCaptionLine();

    std::shared_ptr<WorkspaceMediaModel> m_model;
    WorkspaceExportOptions m_options;
    // Must stay declared after m_options, because the constructor initialises it from
    // m_options.notebooks.
    StudyGuideExportSelection m_selection;
    // In the order of studyGuideExportFormat::allCases().
    QList<ExportSheetButton*> m_cards;
    ExportSheetButton* m_allRow = nullptr;
    // Parallel to m_selection.notebooks; the row for all notebooks is kept apart in m_allRow.
    QList<ExportSheetButton*> m_rows;
    ExportSheetButton* m_selectAll = nullptr;
    ExportSheetButton* m_clearAll = nullptr;
    QLabel* m_summary = nullptr;
};

} // namespace tovan
