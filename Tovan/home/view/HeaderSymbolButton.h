#pragma once

#include <QAbstractButton>
#include <QKeySequence>

class QShortcut;

namespace tovan {

// A chrome-less button that draws one symbol centred in its frame, with a window-wide shortcut that
// fires only while the button is shown and enabled.
class HeaderSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Ink { primaryDimmed, secondary };

    HeaderSymbolButton(const QString& symbolName, QSize frame, double symbolSize, Ink ink, QWidget* parent = nullptr);

    QString symbolName() const { return m_symbol; }
    void setSymbolName(const QString& name);
    // Ctrl+<key> (and so on) for the whole window.
    void setWindowShortcut(const QKeySequence& sequence);
    QKeySequence windowShortcut() const;
    // The hover wash of a circle behind the symbol (the appearance toggle's).
    void setHoverWash(bool wash) { m_hoverWash = wash; }
    bool isHovered() const { return m_hovered; }
    // The symbol's opacity as drawn: 0.6 enabled, 0.2 disabled for the primary-dimmed ink.
    double inkOpacity() const;

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QSize m_frame;
    double m_symbolSize;
    Ink m_ink;
    bool m_hovered = false;
    bool m_hoverWash = false;
    QShortcut* m_shortcut = nullptr;
};

} // namespace tovan
