#pragma once

#include "ui-kit/TovanPalette.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace tovan {

// How a block of plain text is set: font, colour (a semantic role read in the scheme it is drawn in,
// or a fixed colour), alignment, extra space between lines, and either wrapping over as many lines
// as it needs or one line that shrinks down to a smallest scale before it is elided.
struct TextBlockStyle {
    QFont font;
    SemanticColor role = SemanticColor::label;
    double opacity = 1;
    std::optional<QColor> fixedColor;
    Qt::Alignment alignment = Qt::AlignLeft;
    double lineSpacing = 0;
    bool wraps = true;
    double minimumScaleFactor = 1; // one-line text only

    QColor colorIn(ColorScheme scheme) const;
};

// Plain text (never rich text) set in a TextBlockStyle. Its height follows its width, so layouts
// give it the height its lines need and wrapped text is never cut off vertically.
class TovanTextBlock : public QWidget {
    Q_OBJECT
public:
    TovanTextBlock(QString text, TextBlockStyle style, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    const TextBlockStyle& style() const { return m_style; }
    void setStyle(const TextBlockStyle& style);

    // The scale a one-line text is drawn at in the current width, and whether it is still elided.
    double currentScale() const { return fittedScale(m_text, m_style, width()); }
    bool isElided() const { return elides(m_text, m_style, width()); }
    int lineCount() const { return lineCountAt(m_text, m_style, width()); }

    // This block's natural size, kept until its text or style changes.
    QSizeF naturalSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The same measures without a widget.
    static QSizeF naturalSize(const QString& text, const TextBlockStyle& style);
    static double heightAt(const QString& text, const TextBlockStyle& style, double width);
    static int lineCountAt(const QString& text, const TextBlockStyle& style, double width);
    static double fittedScale(const QString& text, const TextBlockStyle& style, double width);
    static bool elides(const QString& text, const TextBlockStyle& style, double width);
    // Draws the text into `rect` (top-aligned) in `color`.
    static void paint(QPainter& painter, const QString& text, const TextBlockStyle& style, const QRectF& rect,
                      const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void forgetMeasures();

    QString m_text;
    TextBlockStyle m_style;
    // Layouts ask the same widths again on every pass: measures and the set lines are kept until
    // the text or the style changes.
    struct KeptHeight {
        int width = -1;
        int height = 0;
    };
    mutable std::optional<QSizeF> m_natural;
    mutable std::array<KeptHeight, 4> m_heights;
    mutable std::size_t m_nextHeight = 0;
    struct SetLines;
    mutable std::shared_ptr<SetLines> m_lines;
    mutable double m_oneLineWidth = -1; // one-line text: the fitted font and the elided text
    mutable QFont m_oneLineFont;
    mutable QString m_oneLineShown;
};

} // namespace tovan
