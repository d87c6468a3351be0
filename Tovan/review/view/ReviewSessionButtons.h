#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include "ui-kit/TovanPalette.h"

namespace tovan {

// The study screen's buttons, painted by hand in one of its five looks: a rating, a control of the
// bottom bar, Finish, the header's neutral button, and the green completion button.
class ReviewSessionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { rating, bottomControl, finish, neutral, completion };

    ReviewSessionButton(Style style, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    void setSymbol(const QString& symbol);       // a symbol name before the text; empty: none
    void setKeyText(const QString& key);          // a key hint after the text; empty: none
    void setDetail(const QString& detail);        // a second line (a rating's interval)
    void setTint(const QColor& tint);             // the rating's colour
    void setActive(bool active);                  // triggered from the keyboard a moment ago
    bool isActive() const { return m_active; }
    bool isHovered() const { return m_hovered; }
    const QString& detail() const { return m_detail; }
    const QString& keyText() const { return m_keyText; }

    // A rating's text over its own tint on the window, at `emphasis` (1 for the title, less for the
    // key and the interval): the tint, darkened or lightened just enough to read at 4.5:1 in every
    // state of the button.
    static QColor ratingInk(const QColor& tint, double emphasis, ColorScheme scheme);
    // What lies under a rating's text: its tint at the state's strength over the window.
    static QColor ratingSurface(const QColor& tint, bool hovered, bool active, ColorScheme scheme);
    const QColor& tint() const { return m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;
    QFont keyFont() const;
    QFont detailFont() const;
    QColor foreground() const;

    Style m_style;
    QString m_symbol;
    QString m_keyText;
    QString m_detail;
    QColor m_tint;
    bool m_active = false;
    bool m_hovered = false;
};

} // namespace tovan
