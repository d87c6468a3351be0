#pragma once

#include "sources/model/SourceReaderText.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTextLayout;
class QVariantAnimation;

namespace tovan {

class HoverProgress;

// One paragraph of a card: plain text in one font, wrapped at most `maxLines` deep (the last line
// cut short with "…"), with optional marked ranges drawn behind the letters.
class SidebarParagraph {
public:
    SidebarParagraph() = default;
    SidebarParagraph(QString text, QFont font, int maxLines, double lineSpacing = 0,
                     QList<readertext::Utf16Range> marks = {}, QColor markColor = {});
    ~SidebarParagraph();
    SidebarParagraph(SidebarParagraph&&) noexcept;
    SidebarParagraph& operator=(SidebarParagraph&&) noexcept;

    const QString& text() const { return m_text; }
    const QList<readertext::Utf16Range>& marks() const { return m_marks; }
    // Lays out at `width` (kept until the width changes) and returns the height.
    double height(double width) const;
    void paint(QPainter& painter, QPointF topLeft, double width, const QColor& color) const;

private:
    void layOut(double width) const;

    QString m_text;
    QFont m_font;
    int m_maxLines = 1;
    double m_lineSpacing = 0;
    QList<readertext::Utf16Range> m_marks;
    QColor m_markColor;
    mutable double m_width = -1;
    mutable double m_height = 0;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable std::unique_ptr<QTextLayout> m_lastLine; // the cut last line, when the text runs on
    mutable double m_lastLineY = 0;
};

// The card the sidebar's lists share: a rounded rectangle filled with the text background (the
// secondary colour at 9 % while hovered, eased), outlined in the primary colour at 10 % or in its
// focus colour. Hover and clicks are reported to callbacks; the hover look follows `setHovered`,
// so the screen's one hover field decides which card looks hovered.
class SidebarCard : public QWidget {
    Q_OBJECT
public:
    explicit SidebarCard(QWidget* parent = nullptr);

    std::function<void(bool)> hoverChanged; // entering (true) and leaving (false)
    std::function<void()> clicked;
    std::function<void(QPoint)> contextMenuRequested;

    void setHovered(bool hovered);
    bool isHoveredLook() const;
    // None draws the neutral outline.
    void setFocusColor(std::optional<QColor> color);
    std::optional<QColor> focusColor() const { return m_focusColor; }
    // Clicks simulate a learner's (tests, the journey).
    void click();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // The content's height at `width` (the card's full width) and its painting; the card paints its
    // background and outline around it.
    virtual double contentHeight(double width) const = 0;
    virtual void paintContent(QPainter& painter) = 0;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

    static constexpr double radius = 11;

private:
    HoverProgress* m_hover = nullptr;
    std::optional<QColor> m_focusColor;
    bool m_pressed = false;
};

// A column of rows that exist only near the viewport of its scroll area: a row is built when it
// comes within one viewport height of the visible part, and stays. Rows still to be made count with
// an estimated height; a row is found by its key to scroll to it.
class SidebarLazyColumn : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(qsizetype index, QWidget* parent)>;
    explicit SidebarLazyColumn(QScrollArea* area);

    void setMargins(QMargins margins) { m_margins = margins; }
    void setSpacing(int spacing) { m_spacing = spacing; }
    // New rows; built rows whose key stays are kept (their owner refreshes them), others go.
    void setRows(QStringList keys, Builder builder, int estimatedHeight);
    const QStringList& keys() const { return m_keys; }
    QWidget* row(const QString& key) const;
    QList<QWidget*> builtRows() const;
    qsizetype builtCount() const;
    // Builds the row now (wherever it is) and returns it; null for an unknown key.
    QWidget* build(const QString& key);
    // Builds the row again (its state changed shape); returns the new one.
    QWidget* rebuild(const QString& key);
    // The row's place in the column (estimated while unbuilt); null rect for an unknown key.
    QRect rowRect(const QString& key) const;
    // Places the rows again, building those that came near the viewport.
    void relayout();
    // Scrolls so the row's centre sits in the middle of the viewport, eased over `ms` unless 0.
    void centreOn(const QString& key, int ms);

    // Called for every row inside the viewport after a relayout.
    std::function<void(const QString&)> rowOnScreen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        QString key;
        QPointer<QWidget> widget;
        int height = 0;
        int y = 0;
    };
    int measure(QWidget* widget) const;
    void place(int nearTop, int nearBottom);

    QScrollArea* m_area;
    QMargins m_margins;
    int m_spacing = 0;
    QStringList m_keys;
    QList<Row> m_rows;
    QHash<QString, qsizetype> m_index;
    Builder m_builder;
    int m_estimate = 60;
    bool m_laying = false;
    QPointer<QVariantAnimation> m_scroll;
};

// The scroll area the lists sit in: no scroll bars shown, the column as wide as the viewport.
class SidebarScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit SidebarScrollArea(QWidget* parent = nullptr);
    SidebarLazyColumn* column() const { return m_column; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    SidebarLazyColumn* m_column;
};

// A plain one-line label in the system font at `pixelSize`, secondary colour, padded as the
// lists' headers are (16 leading, 48 trailing, 12 above, 9 below).
QLabel* makeSidebarHeader(QWidget* parent);
// The info symbol and a tertiary text, padded 16 on the sides, 12 above and 14 below.
QWidget* makeSidebarFooterHint(const QString& text, QWidget* parent);
QLabel* footerHintLabel(const QWidget* hint);
// The text a header or a footer hint row shows; empty for any other row or none.
QString sidebarRowText(const QWidget* row);

QColor annotationColor(SourceAnnotationColor color);

} // namespace tovan
