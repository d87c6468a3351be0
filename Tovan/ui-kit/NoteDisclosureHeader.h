#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QFont>
#include <QString>

class QVariantAnimation;

namespace tovan {

// The header of a collapsible note block: a chevron that turns down while open and the block's
// title as plain, wrapping text, over a rounded hover shading; outlined in green while it holds the
// keyboard focus or its owner marks it focused (one outline for both). The whole rectangle clicks.
// A title too long for a header shows its first part, ending in "…" (for the screen reader too).
class NoteDisclosureHeader : public QAbstractButton {
    Q_OBJECT
public:
    struct Metrics {
        QFont titleFont;
        int chevronSize = 14;
        int verticalPadding = 8;
        int horizontalPadding = 7;
        int spacing = 8;            // between the chevron and the title
        qreal hoverOpacity = 0.065; // of the secondary colour
        bool outlinesKeyboardFocus = true;
        // "Expand …" or "Collapse …" before the title; else the title alone.
        bool actionInAccessibleName = true;
    };

    NoteDisclosureHeader(const QString& title, Metrics metrics, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // What the header draws of its title.
    const QString& shownTitle() const { return m_shownTitle; }
    // Units of a title a header draws at most: some ten lines at the widest; a title of a hundred
    // kilobytes took a third of a second to measure and draw on every show.
    static constexpr qsizetype shownTitleLength = 1000;
    const Metrics& metrics() const { return m_metrics; }
    bool isExpanded() const { return m_expanded; }
    // Turns the chevron, eased unless `animated` is false.
    void setExpanded(bool expanded, bool animated);
    bool isMarkedFocused() const { return m_markedFocused; }
    void setMarkedFocused(bool focused);
    bool isHovering() const { return m_hovering; }
    // Whether the outline is drawn now.
    bool isHighlighted() const { return m_markedFocused || (m_metrics.outlinesKeyboardFocus && hasFocus()); }
    // The chevron's turn in degrees: 90 open, 0 closed.
    qreal chevronAngle() const { return m_angle; }

    static constexpr qreal cornerRadius = 7;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRect titleRect(int width) const;
    void refreshAccessibleName();

    QString m_title;
    QString m_shownTitle;
    Metrics m_metrics;
    bool m_expanded = false;
    bool m_markedFocused = false;
    bool m_hovering = false;
    qreal m_angle = 0;
    QVariantAnimation* m_turn = nullptr;
    mutable QHash<int, int> m_titleHeights; // by the width the title may take
};

} // namespace tovan
