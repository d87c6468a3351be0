#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tovan {

class SourceReaderKindTile;
class SourceReaderView;

// The switch button of the header: "Switch file" on a rounded rectangle whose look follows the
// switcher (open) and the pointer (hovered).
class SourceSwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SourceSwitchButton(SourceReaderView& view, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SourceReaderView& m_view;
};

// The top of the reading screen, 92 points high: the "NOTEBOOK FILES" caption row (past the window
// buttons), the title row with the kind tile and the file's title, and the window controls laid
// over the caption row's trailing end. The title gives way first, so the controls always fit the
// screen's narrowest width.
class SourceReaderHeader : public QWidget {
    Q_OBJECT
public:
    explicit SourceReaderHeader(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();

    QLabel* caption() const { return m_caption; }
    QLabel* titleLabel() const { return m_title; }
    SourceReaderKindTile* kindTile() const { return m_tile; }
    QToolButton* popOutButton() const { return m_popOut; }
    QToolButton* showCanvasButton() const { return m_showCanvas; }
    QToolButton* returnToSplitButton() const { return m_returnToSplit; }
    SourceSwitchButton* switchButton() const { return m_switch; }
    QToolButton* closeButton() const { return m_close; }
    // Where the caption row starts, from the leading edge.
    int captionInset() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void applyLook();
    QToolButton* makeButton(const QString& symbol, const QString& help);

    SourceReaderView& m_view;
    QLabel* m_caption = nullptr;
    SourceReaderKindTile* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QString m_fullTitle;
    QToolButton* m_popOut = nullptr;
    QToolButton* m_showCanvas = nullptr;
    QToolButton* m_returnToSplit = nullptr;
    SourceSwitchButton* m_switch = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace tovan
