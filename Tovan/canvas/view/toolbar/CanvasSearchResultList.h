#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>

#include <functional>
#include <optional>

namespace tovan {

class CanvasSearchResultList;

// One result: the kind's dot, the question text on one line and the kind label; a separator under
// it unless it is the last. The whole 44-point row is the hit area; it never takes keyboard focus.
class CanvasSearchResultRow : public QAbstractButton {
    Q_OBJECT
public:
    CanvasSearchResultRow(CanvasSearchResultList& list, const CanvasQuestion& question, int index, bool last,
                          QWidget* parent);

    const CanvasQuestion& question() const { return m_question; }
    int index() const { return m_index; }
    bool hasSeparator() const { return !m_last; }
    bool isHovered() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CanvasSearchResultList& m_list;
    CanvasQuestion m_question;
    int m_index;
    bool m_last;
};

// The results in a scroll area min(44 × n, 308) points high. Only the rows that the viewport shows
// have widgets; scrolling builds the ones coming into view and drops the ones leaving it. The scroll
// indicator lies over the rows' trailing edge and never hides; its knob shows while the list scrolls.
class CanvasSearchResultList : public QScrollArea {
    Q_OBJECT
public:
    explicit CanvasSearchResultList(QWidget* parent = nullptr);

    void setResults(QList<CanvasQuestion> results);
    const QList<CanvasQuestion>& results() const { return m_results; }

    // The rows built now, in result order.
    QList<CanvasSearchResultRow*> builtRows() const;
    CanvasSearchResultRow* row(int index) const { return m_rows.value(index); }
    QScrollBar* indicator() const { return m_indicator; }

    const std::optional<QUuid>& hoveredID() const { return m_hoveredID; }
    void setHoveredID(std::optional<QUuid> id);

    // Where the panel's rounded outline lies, in `widget`'s coordinates; rows clip their highlight to it.
    std::function<QPainterPath(const QWidget* widget)> outline;

Q_SIGNALS:
    void resultClicked(const tovan::CanvasQuestion& question);
    void hoveredIDChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildVisibleRows();
    void dropRow(int index);
    void styleIndicator();

    QList<CanvasQuestion> m_results;
    QHash<int, CanvasSearchResultRow*> m_rows;
    std::optional<QUuid> m_hoveredID;
    QScrollBar* m_indicator = nullptr;
};

} // namespace tovan
