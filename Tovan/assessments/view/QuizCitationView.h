#pragma once

#include "contracts/assessments/QuizSessionItem.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>

namespace tovan {

class QuizCitationPopover;

// One saved supporting passage of a quiz item as a small orange capsule: a book symbol and the
// source's label. Its passage popover is up exactly while the chip is hovered or holds keyboard
// focus; a click runs `openSource` when there is one, and otherwise flips the hovered flag (so a
// click pins the popover open or closes it). Escape or a press outside chip and popover dismisses
// the popover and clears both flags. The chip's look never changes with any of this.
class QuizCitationView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 29;
    static constexpr int kPadding = 10;
    static constexpr int kIconGap = 6;
    static constexpr int kGapToPopover = 4;

    explicit QuizCitationView(QuizCitation citation, std::function<void()> openSource = {}, QWidget* parent = nullptr);
    ~QuizCitationView() override;

    const QuizCitation& citation() const { return m_citation; }
    bool isHovered() const { return m_hovered; }
    bool isFocusedFlag() const { return hasFocus(); }
    bool isPopoverShown() const;
    QuizCitationPopover* popover() const;
    QFont chipFont() const;

    // The hover handler (pointer in or out).
    void setHovered(bool hovered);
    // What the platform does when it dismisses the popover.
    void dismissPopover();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activate();
    void updatePopover();
    void showPopover();
    void hidePopover();
    void placePopover();

    QuizCitation m_citation;
    std::function<void()> m_openSource;
    bool m_hovered = false;
    bool m_monitoring = false;
    QPointer<QuizCitationPopover> m_popover;
    mutable QSize m_sizeHint;
};

} // namespace tovan
