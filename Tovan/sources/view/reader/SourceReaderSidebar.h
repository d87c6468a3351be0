/*
 * Declares the study-tools pane and its collapse button. Both hold a reference to the reader view
 * and reach the model and the presentation through it, so the view has to outlive them. The pane
 * keeps its four panels for its whole life and switches between them, rather than making one for
 * each opening.
 */
#pragma once

#include "sources/model/SourceReaderSelection.h"

#include <QAbstractButton>
#include <QWidget>

class QStackedWidget;

namespace tovan {

class HoverProgress;
class SourceHighlightsPanel;
class SourceQuestionsPanel;
class SourceReaderView;
class SourceSearchPanel;

// The sidebar's collapse button: closes the open mode.
class SidebarCollapseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarCollapseButton(SourceReaderView& view, QWidget* parent = nullptr);
    // Takes the hover state from the view's presentation; the button's enter and leave events only
    // write it there.
    void syncHover();
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SourceReaderView& m_view;
    HoverProgress* m_hover = nullptr;
};

// The study-tools pane in the screen's sidebar slot: the window background, the content of the
// model's open mode, and the collapse button over its top trailing corner.
class SourceReaderSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SourceReaderSidebar(SourceReaderView& view, QWidget* parent = nullptr);

    SourceSearchPanel* searchPanel() const { return m_search; }
    SourceHighlightsPanel* highlightsPanel() const { return m_highlights; }
    SourceQuestionsPanel* questionsPanel() const { return m_questions; }
    SourceQuestionsPanel* citationsPanel() const { return m_citations; }
    SidebarCollapseButton* collapseButton() const { return m_collapse; }
    // Null while no mode is open, even though the stack still has a current page.
    QWidget* currentPanel() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showMode();
    void applyLook();

    SourceReaderView& m_view;
    QStackedWidget* m_panels = nullptr;
    SourceSearchPanel* m_search = nullptr;
    SourceHighlightsPanel* m_highlights = nullptr;
    SourceQuestionsPanel* m_questions = nullptr;
    SourceQuestionsPanel* m_citations = nullptr;
    SidebarCollapseButton* m_collapse = nullptr;
    // The mode showMode last applied, empty while the sidebar is closed. Signal handlers test this
    // rather than the model's mode, so they update the panel that is really on show.
    std::optional<SourceReaderSidebarMode> m_shownMode;
};

} // namespace tovan
