#pragma once

#include "sources/model/SourceReaderScreenRules.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace tovan {

class SourceReaderView;

// One sidebar tab: the mode's symbol and, unless compact, its title and count.
class ReaderModeTab : public QAbstractButton {
    Q_OBJECT
public:
    ReaderModeTab(SourceReaderView& view, SourceReaderSidebarMode mode, QWidget* parent = nullptr);
    SourceReaderSidebarMode mode() const { return m_mode; }
    void setState(bool compact, std::optional<QString> count, bool highlighted);
    std::optional<QString> countText() const { return m_count; }
    bool isCompact() const { return m_compact; }
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SourceReaderView& m_view;
    SourceReaderSidebarMode m_mode;
    bool m_compact = false;
    bool m_highlighted = false;
    std::optional<QString> m_count;
};

// The strip above the reader body: the sidebar tabs with the pill that slides to the hovered or
// open mode, the "PowerPoint view" switch of a deck, and the position (and zoom) controls of the
// source's kind. Below 700 points for a PDF, 560 otherwise, it shows icons only.
class SourceReaderBar : public QWidget {
    Q_OBJECT
public:
    explicit SourceReaderBar(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();

    bool isCompact() const { return m_compact; }
    QList<ReaderModeTab*> tabs() const { return m_tabs; }
    ReaderModeTab* tab(SourceReaderSidebarMode mode) const;
    QWidget* powerPointSwitch() const { return m_powerPoint; }
    QToolButton* slidesButton() const { return m_slides; }
    QToolButton* outlineButton() const { return m_outline; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* zoomOutButton() const { return m_zoomOut; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QLabel* positionLabel() const { return m_position; }
    QLabel* zoomLabel() const { return m_zoom; }
    const sourcereaderscreen::Navigation& navigation() const { return m_navigation; }
    // Where the pill stands now (mid-slide included); empty when no tab is highlighted.
    QRectF pillRect() const { return m_pill; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void movePill(bool animated);
    void applyLook();
    qsizetype segmentCount() const;

    SourceReaderView& m_view;
    bool m_compact = false;
    QList<ReaderModeTab*> m_tabs;
    QWidget* m_powerPoint = nullptr;
    QToolButton* m_slides = nullptr;
    QToolButton* m_outline = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_position = nullptr;
    QToolButton* m_next = nullptr;
    QWidget* m_zoomDivider = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QLabel* m_zoom = nullptr;
    QToolButton* m_zoomIn = nullptr;
    sourcereaderscreen::Navigation m_navigation;
    QRectF m_pill;
    QRectF m_pillTarget;
    QVariantAnimation* m_pillAnimation = nullptr;
    // The transcript's segments, counted once per content.
    mutable QString m_segmentsKey;
    mutable qsizetype m_segments = 0;
};

} // namespace tovan
