#pragma once

#include "ui-kit/TovanDropdownMenuOption.h"

#include <QAbstractButton>

namespace tovan {

// The dropdown's trigger: a painted button in one of four looks (relationship chip, bordered field,
// compact text with chevron, bare symbol). Shows the pointing hand over its whole area.
class TovanDropdownTriggerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TovanDropdownTriggerButton(QWidget* parent = nullptr);

    void configure(const QString& title, const QString& symbolName, const TovanDropdownTriggerAppearance& appearance);
    QString displayTitle() const { return m_displayTitle; }
    QString symbolName() const { return m_symbolName; }
    TovanDropdownTriggerAppearance triggerAppearance() const { return m_appearance; }
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override { return {240, 36}; }

    // Relationship chip colours, exposed for tests: the control background blended toward the accent.
    static QColor relationshipBackground(const QColor& controlBackground, const QColor& accent, bool hovered, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_displayTitle;
    QString m_symbolName;
    TovanDropdownTriggerAppearance m_appearance;
    bool m_hovered = false;
};

} // namespace tovan
