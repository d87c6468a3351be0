#pragma once

#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "contracts/sources/SourceDirectory.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/view/reader/SourceReaderPresentation.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class QKeyEvent;
class QStackedWidget;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class SourceFileSwitcher;
class SourceReaderBar;
class SourceReaderContentArea;
class SourceReaderErrorBanner;
class SourceReaderHeader;
class SourceStudyToolsSplit;

// What the screen is built with; an empty callback hides or disables the control that would call it
// (the close button then uses `dismiss`).
struct SourceReaderViewInputs {
    std::function<void(QUuid, QUuid)> openQuestion; // notebook id, then question id
    bool showsStudyTools = true;
    QList<CanvasSourceSummary> sources;          // linked to the notebook
    QList<SourceDirectoryItem> workspaceSources; // the workspace's
    std::function<void(QUuid)> selectSource;
    std::function<void(QUuid)> linkSource;
    std::function<void()> addSource; // held; no control calls it
    std::function<void()> closeAction;
    std::function<void()> popOut;
    std::function<void()> showCanvas;
    std::function<void()> returnToSplit;
    std::function<void(const SourceReaderSelection&)> explainSelection;
    std::function<void(const SourceReaderSelection&)> askQuestion;
    std::function<void(const SourceReaderSelection&)> addToQuestion;
    std::function<void(const SourceReaderSelection&, QUuid)> highlightSaved;
    bool hasActiveQuestionDraft = false;
    QList<SourceQuestionAnchor> supplementalQuestions;
    // The presentation the screen lives in goes away (the close button without `closeAction`).
    std::function<void()> dismiss;
    // Opens "Open original" links; the default browser when empty.
    std::function<bool(const QUrl&)> linkOpener;
};

// The reading screen of one source: header with the notebook's files and the window controls, the
// error banner, and by the model's state a loading face, a failure face with "Try Again", or the
// reader bar above the study-tools split. It keeps the model it is built with for its whole life,
// loads it when first shown and keeps its signed link fresh while shown.
//
// The study-tools sidebar is not part of this screen: the split holds one widget in its leading
// slot while a sidebar mode is open (`setSidebar`). That widget reads the model's `activeSidebar`
// and this screen's presentation, writes them back through the model and `updatePresentation`, and
// takes the keyboard focus for the search field on `searchFocusRequested`.
class SourceReaderView : public QWidget {
    Q_OBJECT
public:
    using Inputs = SourceReaderViewInputs;
    enum class Face { loading, failed, loaded };

    SourceReaderView(std::shared_ptr<SourceReaderModel> model, Inputs inputs, QWidget* parent = nullptr);
    ~SourceReaderView() override;

    // New values from the builder; the model stays the one first given.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    SourceReaderModel& model() const { return *m_model; }
    const std::shared_ptr<SourceReaderModel>& sharedModel() const { return m_model; }

    const SourceReaderPresentation& presentation() const { return m_presentation; }
    // Applies `edit`; the pieces redraw when something changed. The watched rules (closing the
    // switcher clears its hovered row) run here.
    void updatePresentation(const std::function<void(SourceReaderPresentation&)>& edit);

    // The sidebar slot's widget (the screen takes it); none leaves an empty pane.
    void setSidebar(QWidget* sidebar);
    QWidget* sidebar() const;

    Face face() const;
    QString loadingText() const;
    ContentUnavailableView* failurePanel() const { return m_failure; }
    SourceReaderHeader* header() const { return m_header; }
    SourceReaderErrorBanner* banner() const { return m_banner; }
    SourceReaderBar* readerBar() const { return m_bar; }
    SourceStudyToolsSplit* split() const { return m_split; }
    SourceReaderContentArea* contentArea() const;
    SourceFileSwitcher* fileSwitcher() const { return m_switcher; }

    // The screen's commands, as the keyboard runs them.
    void escape();
    void moveSelection(int step);
    void searchSource();
    void zoom(int direction);
    void tryAgain();
    void close();
    void toggleSourceSwitcher();
    void toggleSidebarMode(SourceReaderSidebarMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void presentationChanged();
    // New inputs from the builder (the open-question callback among them).
    void inputsChanged();
    // The search field should take the keyboard focus now.
    void searchFocusRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshFace();
    enum class KeyCommand { escape, up, down, search, zoomIn, zoomOut };
    std::optional<KeyCommand> keyCommand(const QKeyEvent& key) const;
    void run(KeyCommand command);
    bool escapeCloses() const;
    void startTasks();
    void applyLook();

    std::shared_ptr<SourceReaderModel> m_model;
    Inputs m_inputs;
    SourceReaderPresentation m_presentation;
    bool m_shownOnce = false;
    bool m_visible = false;
    std::stop_source m_loadStop;
    std::stop_source m_refreshLoop{std::nostopstate};

    QVBoxLayout* m_layout = nullptr;
    SourceReaderHeader* m_header = nullptr;
    QWidget* m_headerDivider = nullptr;
    SourceReaderErrorBanner* m_banner = nullptr;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_loading = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    QWidget* m_loaded = nullptr;
    SourceReaderBar* m_bar = nullptr;
    QWidget* m_barDivider = nullptr;
    SourceStudyToolsSplit* m_split = nullptr;
    SourceFileSwitcher* m_switcher = nullptr;
    std::optional<QKeyCombination> m_claimedKey;
    QPointer<QWidget> m_claimedTarget;
};

} // namespace tovan
