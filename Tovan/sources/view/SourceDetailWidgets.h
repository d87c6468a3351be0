#pragma once

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// Small building blocks of the source detail screen: its card look, capsule labels, plain-text
// labels and the fixed colours.
namespace tovan::sourcedetail {

// The four chapter colours; position i takes entry i mod 4 (also the ladder's rungs).
QColor chapterColor(qsizetype position);
QColor ladderAccent();
QColor notebooksAccent();
QColor navy();
// `color` at `opacity` (0…1) of its own alpha.
QColor withOpacity(QColor color, double opacity);

// The window background in a rounded outline (radius 14, a 1-point line of the secondary colour
// at 14 %); children are laid out by the caller.
class DetailCard : public QWidget {
    Q_OBJECT
public:
    explicit DetailCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain rectangle fill behind its children (the expanded topic's panel).
class FilledPanel : public QWidget {
    Q_OBJECT
public:
    FilledPanel(QColor fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

// Shows the top `fraction` of its one child at the child's full height, fading with it, so a panel
// opens and closes by sliding what lies below it. At 1 it takes the child's whole height and paints
// directly.
class RevealClip : public QWidget {
    Q_OBJECT
public:
    RevealClip(QWidget* content, double fraction, QWidget* parent = nullptr);
    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int fullHeight(int width) const;
    QWidget* m_content;
    double m_fraction;
};

// Text on a filled shape: a capsule (radius < 0) or a rounded square, with insets around the text.
class ShapeLabel : public QLabel {
    Q_OBJECT
public:
    ShapeLabel(const QString& text, QColor fill, int horizontalInset, int verticalInset, double radius = -1,
               QWidget* parent = nullptr);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    double m_radius;
};

// A filled button in `tint` with white text and icon (the prominent look): rounded, lighter while
// pressed, faded while disabled.
class ProminentButton : public QPushButton {
    Q_OBJECT
public:
    ProminentButton(const QString& text, QColor tint, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

// A circle of `diameter` filled with `fill`, optionally outlined, with centred text.
class CircleLabel : public QLabel {
    Q_OBJECT
public:
    CircleLabel(const QString& text, int diameter, QColor fill, QColor outline = QColor(), QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_outline;
};

// A plain-text label (never rich text) in a font and colour.
QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr,
                  bool wraps = false);
// A symbol drawn at `size` in `color`.
QLabel* symbolLabel(const QString& symbolName, const QColor& color, int size, QWidget* parent = nullptr);
// A one-pixel line in the separator colour.
QWidget* divider(Qt::Orientation orientation, QWidget* parent = nullptr);
void setTextColor(QWidget* widget, const QColor& color);
// A semantic colour in the scheme `widget` is drawn in.
QColor role(SemanticColor color, const QWidget* widget);
// Layouts with the given spacing and insets (a negative spacing keeps the style's default).
QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {});
QHBoxLayout* row(QWidget* owner, int spacing = -1, QMargins margins = {});

} // namespace tovan::sourcedetail
