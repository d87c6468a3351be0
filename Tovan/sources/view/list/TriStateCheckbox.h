#pragma once

#include "sources/model/WorkspaceSourcesModel.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>

#include <functional>

namespace tovan {

// The box that selects one source or the whole page. It never changes its own state: a click runs
// the owner's action, and the new state comes with the owner's next refresh.
class TriStateCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    TriStateCheckbox(SourcePageSelectionState state, const QString& label, std::function<void()> action,
                     QWidget* parent = nullptr);

    SourcePageSelectionState state() const { return m_state; }
    void setState(SourcePageSelectionState state);
    void setLabel(const QString& label);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    static QString symbolName(SourcePageSelectionState state);
    // The unchecked box is the secondary colour at 62 %; the others are the accent colour.
    static QColor symbolColor(SourcePageSelectionState state, ColorScheme scheme);
    // How assistive technology reads the state.
    static Qt::CheckState checkStateOf(SourcePageSelectionState state);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SourcePageSelectionState m_state;
    std::function<void()> m_action;
};

} // namespace tovan
