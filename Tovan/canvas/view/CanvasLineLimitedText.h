#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace tovan {

// Plain text wrapped to the widget's width and cut after `maximumLines` lines with an ellipsis (0:
// no limit). Painted directly, so nothing in the text is ever interpreted as markup.
class CanvasLineLimitedText : public QWidget {
    Q_OBJECT
public:
    CanvasLineLimitedText(const QString& text, const QFont& font, const QColor& color, int maximumLines = 0,
                          QWidget* parent = nullptr);

    QString text() const { return m_text; }
    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);
    void setColor(const QColor& color);
    // Extra space between letters, in pixels.
    void setLetterSpacing(double spacing);
    // The lines shown at `width`, the last one elided when the text is cut.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont effectiveFont() const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    int m_maximumLines;
};

} // namespace tovan
