#pragma once

#include "mindmap/model/MindMapToolbarContent.h"
#include "mindmap/view/MindMapFloatingSurface.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;

namespace tovan {

class HoverProgress;

class FirstPrinciplesMindMapScreen;
class UserDefaults;

// One square control of the toolbar: a symbol in a 36-point tile, white on black while highlighted.
class MindMapToolbarTile final : public QAbstractButton {
    Q_OBJECT
public:
    MindMapToolbarTile(QString identifier, double symbolSize, QWidget* parent = nullptr);
    const QString& identifier() const { return m_identifier; }
    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // The highlight as asked for; it eases in and out over 0.12 s (at once while motion is reduced).
    bool isHighlighted() const;
    void setHighlighted(bool value);
    // The highlight as drawn now, 0 … 1.
    double highlightProgress() const;
    QSize sizeHint() const override { return {36, 36}; }

Q_SIGNALS:
    void hoverEntered();
    void hoverLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_identifier;
    QString m_symbol;
    double m_symbolSize;
    HoverProgress* m_highlight;
};

// A search result: mark, title and tag; it never takes focus.
class MindMapSearchResultRow final : public QAbstractButton {
    Q_OBJECT
public:
    MindMapSearchResultRow(mindMapToolbar::ResultRow row, QWidget* parent = nullptr);
    const mindMapToolbar::ResultRow& row() const { return m_row; }
    QSize sizeHint() const override { return {304, 38}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    mindMapToolbar::ResultRow m_row;
};

// The map's floating toolbar in the top-trailing corner: the close tile, the bar of nine items and,
// while the screen shows the search, the search panel. It keeps only its hover state; everything
// else is read from the view model and the screen each time it changes.
class MindMapToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int topInset = 18;
    static constexpr int trailingInset = 18;
    static constexpr int searchPanelWidth = 304;
    // Hover changes ease out over 0.12 s; a caption bubble comes down from its own height above.
    static constexpr int hoverMilliseconds = 120;
    static constexpr int bubbleDrop = 30;

    // `storeAppearance` writes the application's appearance, so the window follows at once; the
    // stored value is read from `defaults`.
    MindMapToolbar(FirstPrinciplesMindMapScreen& screen, UserDefaults& defaults,
                   std::function<void(const QString&)> storeAppearance, QWidget* parent = nullptr);

    const mindMapToolbar::HoverState& hover() const { return m_hover; }
    MindMapToolbarTile* tile(const QString& identifier) const;
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QWidget* captionBubble() const { return m_bubble; }
    // The caption shown, or empty (also while a bubble that has gone fades out).
    QString captionText() const;
    // The bubble's entrance as drawn: 0 gone … 1 at rest.
    double captionPresence() const { return m_bubblePresence; }
    // The floating surfaces that cast the map's panel shadow.
    QList<MindMapFloatingSurface*> surfaces() const;
    QWidget* searchPanel() const { return m_panel; }
    QLineEdit* searchField() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    QList<MindMapSearchResultRow*> resultRows() const;
    QLabel* emptyRow() const { return m_emptyRow; }
    int resultDividerCount() const;

    // Where the toolbar goes in an area of `size`, and the left edge of its row (the close tile).
    QRect frameIn(QSize size) const;
    int rowLeftIn(QSize size) const;
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MindMapToolbarTile* addTile(const QString& identifier, double symbolSize, QWidget* parent);
    void hoverEnter(MindMapToolbarTile* tile);
    void hoverLeave(MindMapToolbarTile* tile);
    bool hasCaption(const MindMapToolbarTile* tile) const;
    QString label(const MindMapToolbarTile* tile) const;
    void applyHover();
    void presentBubble(bool shown);
    void setBubblePresence(double presence);
    void toggleAllBranches();
    void zoom(double factor);
    void switchAppearance();
    void toggleSearch();
    void refreshFaces();
    // The search panel's symbols, drawn in the scheme shown.
    void refreshSymbols();
    void refreshSearch();
    void rebuildResults();
    void place();

    FirstPrinciplesMindMapScreen& m_screen;
    UserDefaults& m_defaults;
    std::function<void(const QString&)> m_storeAppearance;
    mindMapToolbar::HoverState m_hover;

    MindMapFloatingSurface* m_closeSurface = nullptr;
    MindMapFloatingSurface* m_bar = nullptr;
    QList<MindMapToolbarTile*> m_tiles;
    QLabel* m_zoomLabel = nullptr;
    MindMapFloatingSurface* m_bubble = nullptr;
    QLabel* m_bubbleText = nullptr;
    bool m_bubbleShown = false;
    double m_bubblePresence = 0;
    QPoint m_bubbleRest;
    QPointer<QVariantAnimation> m_bubbleFade;
    MindMapFloatingSurface* m_panel = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_clear = nullptr;
    QLabel* m_glass = nullptr;
    QWidget* m_resultArea = nullptr;
    QVBoxLayout* m_resultLayout = nullptr;
    QLabel* m_emptyRow = nullptr;
};

} // namespace tovan
