#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "foundation/ContinuousClock.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTextBrowser;

namespace tovan {

class CanvasCitationChip;

// The cited passage beside its chip: source badge, title and place, the highlighted passage, a note
// when the source is gone, and a footer. Hovering it counts as hovering the chip; a click opens.
class CitationPassagePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 330;

    CitationPassagePreview(CanvasCitationChip* chip, QWidget* parent, Qt::WindowFlags flags);

    // Rebuilds the content from the chip's citation.
    void refresh();
    QString footerText() const;
    QString passageText() const;
    bool showsUnavailableNote() const;
    void clickAnywhere();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();

    QPointer<CanvasCitationChip> m_chip;
    QTextBrowser* m_passage = nullptr;
    int m_passageTop = 0;
    int m_passageHeight = 0;
};

// One citation as a small amber chip ("Biology · p. 12"). Hovering shows the passage preview on the
// next turn of the event loop; leaving the chip or the preview hides it after a 0.14 s grace that
// entering either cancels; a click hides it and then opens the citation once.
class CanvasCitationChip : public QAbstractButton {
    Q_OBJECT
public:
    CanvasCitationChip(CanvasCitation citation, double interfaceScale, std::function<void()> open,
                       QWidget* parent = nullptr, ContinuousClock& clock = ContinuousClock::system());
    ~CanvasCitationChip() override;

    static QString chipTitle(const CanvasCitation& citation);
    static QString passageLocation(const CanvasCitation& citation);
    static QString symbolName(const CanvasCitation& citation);
    static constexpr std::chrono::milliseconds kGrace{140};

    const CanvasCitation& citation() const { return m_citation; }
    double interfaceScale() const { return m_scale; }
    bool isHovered() const { return m_hovered; }
    bool isDismissalPending() const { return m_dismissal.isPending(); }
    CitationPassagePreview* preview() const { return m_preview; }
    bool isPreviewShown() const;
    QFont chipFont() const;

    // The hover handler the chip and its preview share.
    void setHovered(bool hovering);
    // The click handler the chip and its preview share.
    void activate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyHovered(bool hovered);
    void updatePreview();
    void showPreviewNow();
    void closePreview();
    void placePreview();

    CanvasCitation m_citation;
    double m_scale;
    std::function<void()> m_open;
    ContinuousClock& m_clock;
    bool m_hovered = false;
    bool m_shouldShow = false;
    ClockTimer m_dismissal;
    QPointer<CitationPassagePreview> m_preview;
};

} // namespace tovan
