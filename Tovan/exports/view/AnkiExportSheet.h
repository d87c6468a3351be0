#pragma once

#include "contracts/exports/ExportRequests.h"
#include "contracts/exports/WorkspaceExportOptions.h"
#include "exports/view/ExportSheet.h"

#include <memory>

namespace tovan {

class ExportSheetButton;
class WorkspaceMediaModel;

// The sheet that exports the workspace's saved review cards, all of them or one notebook's, as a
// deck. It opens on the workspace every time and asks the model to start the export.
class AnkiExportSheet : public ExportSheet {
    Q_OBJECT
public:
    static QColor studyGreen() { return QColor::fromRgbF(0.12f, 0.49f, 0.27f); }

    AnkiExportSheet(std::shared_ptr<WorkspaceMediaModel> model, WorkspaceExportOptions options, QWidget* parent);

    const AnkiExportScope& scope() const { return m_scope; }
    void setScope(const AnkiExportScope& scope);
    qint64 selectedCardCount() const;
    QString deckName() const;

    // The workspace row, then one row per notebook in the options' order.
    const QList<ExportSheetButton*>& scopeRows() const { return m_rows; }
    QWidget* deckNameField() const { return m_deckField; }

protected:
    QCoro::Task<bool> startExport() override;
    void refresh() override;

private:
    ExportSheetButton* makeRow(const AnkiExportScope& scope, const QString& title, const QString& subtitle,
                               qint64 count, const QUuid& artworkID);

    std::shared_ptr<WorkspaceMediaModel> m_model;
    WorkspaceExportOptions m_options;
    AnkiExportScope m_scope;
    QList<ExportSheetButton*> m_rows;
    QList<AnkiExportScope> m_rowScopes;
    QWidget* m_deckField = nullptr;
};

} // namespace tovan
