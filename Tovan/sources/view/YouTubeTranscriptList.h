#pragma once

#include "sources/model/YouTubeTranscript.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QTextLayout;

class QMenu;

namespace tovan {

// The paragraph rows of one transcript segment: a time chip and the paragraph text with the query
// marked, tinted for the playing paragraph (green) and for highlighted ones (yellow). Rows are laid
// out for the width once and painted only where exposed. A click asks to play from the paragraph;
// a secondary click offers the row actions.
class YouTubeTranscriptList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        YouTubeTranscript::Paragraph paragraph;
        bool annotated = false;
    };
    explicit YouTubeTranscriptList(QWidget* parent = nullptr);

    // A row shows at most this much of its paragraph, with a line that says it was cut.
    static constexpr qsizetype shownParagraphLength = 2000;

    void setRows(QList<Row> rows);
    void setCurrentParagraph(std::optional<qint64> id);
    void setQuery(const QString& query);
    void setHasActiveQuestionDraft(bool draft) { m_draft = draft; }

    const QList<Row>& rows() const { return m_rows; }
    std::optional<qint64> currentParagraph() const { return m_current; }
    int rowIndex(qint64 paragraphID) const; // -1 when not shown
    QRect rowRect(int index) const;
    int rowAt(const QPoint& point) const;
    // The row's actions, as the secondary click shows them.
    QMenu* makeActionsMenu(int index, QWidget* parent);
    QString accessibleRowText(int index) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void paragraphClicked(qint64 paragraphID);
    void highlightRequested(qint64 paragraphID);
    void askRequested(qint64 paragraphID);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placed {
        QRect rect;
        int textHeight = 0;
        std::shared_ptr<QTextLayout> layout; // laid out once per width, query and scheme
    };
    void layoutRows(int width);

    QList<Row> m_rows;
    QList<QString> m_texts;
    QList<QString> m_times;
    QList<Placed> m_placed;
    int m_laidOutWidth = -1;
    int m_totalHeight = 8;
    std::optional<qint64> m_current;
    QString m_query;
    bool m_draft = false;
    int m_pressed = -1;
};

} // namespace tovan
