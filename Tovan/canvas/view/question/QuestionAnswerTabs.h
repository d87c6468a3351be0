#pragma once

#include "canvas/view/card/QuestionAnswerLens.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {

namespace questionView {
class HoverFade;
}

class QuestionAnswerTabs;

// One tab of the row: its title on a rounded fill that says current or hovered.
class QuestionAnswerTab : public QAbstractButton {
    Q_OBJECT
public:
    QuestionAnswerTab(QuestionAnswerLens lens, QuestionAnswerTabs* row);

    QuestionAnswerLens lens() const { return m_lens; }
    QString title() const;
    // Its lens is the row's current lens (the accessible selected state follows this).
    bool isCurrent() const;
    // The secondary colour's opacity behind the label as the state asks for it: 9 % current,
    // 4.5 % hovered, 0 otherwise.
    double fillOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class QuestionAnswerTabs;
    QuestionAnswerLens m_lens;
    QuestionAnswerTabs* m_row;
    questionView::HoverFade* m_fade;
};

// "Answer" and "Simpler" with the citation count at the far end, over a hairline. The host owns the
// lens: a tap first hands the tab's lens to `bindLens`, then tells `select` (also for the current tab).
class QuestionAnswerTabs : public QWidget {
    Q_OBJECT
public:
    QuestionAnswerTabs(QuestionAnswerLens lens, std::function<void(QuestionAnswerLens)> bindLens, qsizetype citationCount,
                       double interfaceScale, double horizontalPadding, double height,
                       std::optional<double> labelLeadingInset, std::function<void(QuestionAnswerLens)> select,
                       QColor citationAccent, QWidget* parent = nullptr);

    QuestionAnswerLens lens() const { return m_lens; }
    void setLens(QuestionAnswerLens lens);
    qsizetype citationCount() const { return m_citationCount; }
    void setCitationCount(qsizetype count);
    double interfaceScale() const { return m_scale; }
    std::optional<QuestionAnswerLens> hoveredLens() const { return m_hoveredLens; }
    QuestionAnswerTab* tab(QuestionAnswerLens lens) const;
    // "3 citations"; empty when there is none.
    QString countText() const;

    double leadingPadding() const;
    double trailingPadding() const;
    double rowHeight() const;

    // The pointer entered or left a tab; leaving clears the hover only while it still names that tab.
    void tabHoverChanged(QuestionAnswerLens lens, bool inside);
    void tap(QuestionAnswerLens lens);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTabs();
    QFont countFont() const;

    QuestionAnswerLens m_lens;
    std::function<void(QuestionAnswerLens)> m_bindLens;
    qsizetype m_citationCount;
    double m_scale;
    double m_horizontalPadding;
    double m_height;
    std::optional<double> m_labelLeadingInset;
    std::function<void(QuestionAnswerLens)> m_select;
    QColor m_citationAccent;
    std::optional<QuestionAnswerLens> m_hoveredLens;
    QuestionAnswerTab* m_answer;
    QuestionAnswerTab* m_simpler;
};

} // namespace tovan
