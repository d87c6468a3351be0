/*
 * Builds the wording and context menu for question actions, and runs the confirmation step that
 * stands before a delete. Menu items only forward to the caller's callbacks, so choosing a delete
 * mode here deletes nothing by itself. The confirmation object keeps one optional mode and at most
 * one tracked sheet, and announces each change of the mode. Confirming clears the mode, signals,
 * and then calls the delete function, so listeners see the request finished before the question
 * goes.
 */
#include "canvas/view/question/QuestionCardActions.h"

#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QMenu>

namespace tovan {

namespace questionCardActions {

QString deleteTitle(CanvasDeleteMode mode)
{
    switch (mode) {
    case CanvasDeleteMode::subtree: return QStringLiteral("Delete branch");
    case CanvasDeleteMode::promote: return QStringLiteral("Promote children");
    case CanvasDeleteMode::detach: return QStringLiteral("Detach children");
    }
    return {};
}

// Subtree returns early with its own text; the other two modes share one sentence that differs
// only in `where`. Promote, for example, ends "Child questions will be kept and moved to its
// parent. This cannot be undone."
QString deleteMessage(CanvasDeleteMode mode)
{
    if (mode == CanvasDeleteMode::subtree)
        return QStringLiteral("This question and its entire branch will be deleted, including their saved answers and "
                              "citations. This cannot be undone.");
    const QString where = mode == CanvasDeleteMode::promote ? QStringLiteral("moved to its parent")
                                                            : QStringLiteral("detached as roots");
    return QStringLiteral("This question, its saved answer, and citations will be deleted. Child questions will be kept "
                          "and ")
           + where + QStringLiteral(". This cannot be undone.");
}

QMenu* makeContextMenu(const MenuCallbacks& callbacks, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("questionContextMenu"));
    // Each action captures its own copy of the callbacks, so the caller's struct need not outlive
    // this call. An empty callback leaves the item visible but without effect.
    menu->addAction(QStringLiteral("Edit question"), menu, [callbacks] {
        if (callbacks.editQuestion)
            callbacks.editQuestion();
    });
    menu->addAction(QStringLiteral("Re-answer"), menu, [callbacks] {
        if (callbacks.reanswer)
            callbacks.reanswer();
    });
    QMenu* branch = menu->addMenu(QStringLiteral("Start branch"));
    const QColor ink = TovanPalette::label();
    branch->addAction(TovanSymbols::icon(QStringLiteral("arrow.turn.down.right"), ink), QStringLiteral("Follow-up"), menu,
                      [callbacks] {
                          if (callbacks.branch)
                              callbacks.branch(CanvasEdgeType::followup);
                      });
    branch->addAction(TovanSymbols::icon(QStringLiteral("arrow.turn.up.right"), ink), QStringLiteral("Tangent"), menu,
                      [callbacks] {
                          if (callbacks.branch)
                              callbacks.branch(CanvasEdgeType::tangent);
                      });
    menu->addSeparator();
    for (CanvasDeleteMode mode : canvasDeleteMode::allCases()) {
        menu->addAction(deleteTitle(mode), menu, [callbacks, mode] {
            if (callbacks.chooseDelete)
                callbacks.chooseDelete(mode);
        });
    }
    return menu;
}

} // namespace questionCardActions

QuestionDeleteConfirmation::QuestionDeleteConfirmation(QWidget* host, std::function<void(CanvasDeleteMode)> deleteQuestion)
    : QObject(host), m_host(host), m_delete(std::move(deleteQuestion))
{
}

QuestionDeleteConfirmation::~QuestionDeleteConfirmation()
{
    // The sheet's parent is the host's window, not this object, so it has to be removed here.
    // Deferred deletion also covers destruction from inside the sheet's own confirm callback.
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->deleteLater();
    }
}

void QuestionDeleteConfirmation::setDeleteMode(std::optional<CanvasDeleteMode> mode)
{
    if (mode == m_mode)
        return;
    if (m_sheet) {
        // Replaced or withdrawn: the old sheet goes without confirming.
        m_sheet->disconnect(this);
        m_sheet->reject();
        m_sheet->deleteLater();
        m_sheet.clear();
    }
    // Stored before the signal, so a listener that reads deleteMode() sees the new value. Going
    // from promote to detach signals once, with detach.
    m_mode = mode;
    emit deleteModeChanged();
    if (!mode)
        return;
    const CanvasDeleteMode shown = *mode;
    // The sheet can outlive this object, so its callback checks a guarded pointer. It also keeps
    // `shown`, because m_mode is already empty when the delete function runs.
    QPointer<QuestionDeleteConfirmation> self(this);
    auto* sheet = new DestructiveDeleteConfirmationView(
        questionCardActions::deleteTitle(shown), questionCardActions::deleteMessage(shown), QStringLiteral("question"),
        std::nullopt, true, false, questionCardActions::deleteTitle(shown),
        [self, shown] {
            if (!self)
                return;
            self->m_mode.reset();
            emit self->deleteModeChanged();
            if (self->m_delete)
                self->m_delete(shown);
        },
        m_host ? m_host->window() : nullptr);
    sheet->setObjectName(QStringLiteral("questionDeleteSheet"));
    connect(sheet, &QDialog::finished, this, &QuestionDeleteConfirmation::sheetFinished);
    m_sheet = sheet;
    sheet->open();
}

void QuestionDeleteConfirmation::sheetFinished()
{
    if (m_sheet) {
        m_sheet->deleteLater();
        m_sheet.clear();
    }
    // Still set only when the sheet closed without confirming; after a confirm the mode is already
    // empty and no second signal goes out.
    if (m_mode) {
        m_mode.reset();
        emit deleteModeChanged();
    }
}

} // namespace tovan
