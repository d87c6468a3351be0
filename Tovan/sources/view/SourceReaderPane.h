#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/view/SourceSelectionToolbarHost.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <stop_token>

class QLabel;
class QStackedLayout;

namespace tovan {

class PDFSourceReader;
class SourceSelectionToolbar;
class SourceTextReader;
class YouTubeSourceReader;

// The document of one reader model, ready to read: it loads the model the first time it is shown
// and keeps the signed file link fresh while shown; then it shows the PDF reader (PDF sources) or
// the video reader (video sources) or the text reader (every other kind) over the model's state, with the selection bar, and hands
// the learner's actions to its host. A missing closure leaves its button out (Explain) or does
// nothing.
class SourceReaderPane : public QWidget {
    Q_OBJECT
public:
    // What either reader's selection bar does (the base), and:
    struct Actions : SourceSelectionActions {
        // After the pane focused a question mark the learner clicked.
        std::function<void(const SourceQuestionAnchor&)> questionPicked;
    };
    enum class Shown { opening, failed, pdf, text, video };

    SourceReaderPane(std::shared_ptr<SourceReaderModel> model, Actions actions, QWidget* parent = nullptr);
    ~SourceReaderPane() override;

    void setActions(Actions actions);
    SourceReaderModel& model() const { return *m_model; }
    Shown shown() const;
    PDFSourceReader* pdfReader() const { return m_pdf; }
    SourceTextReader* textReader() const { return m_text; }
    YouTubeSourceReader* videoReader() const { return m_video; }
    // The text reader's selection bar; none before a text is shown.
    SourceSelectionToolbar* textToolbar() const;
    QString statusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void refreshPDF();
    void refreshText();
    void refreshVideo();
    void selectQuestion(const QUuid& id);
    void selectCitation(const QUuid& id);
    void selectAnnotation(const QUuid& id);

    std::shared_ptr<SourceReaderModel> m_model;
    Actions m_actions;
    bool m_loadStarted = false;
    std::stop_source m_refreshLoop{std::nostopstate};
    QStackedLayout* m_stack = nullptr;
    QLabel* m_status = nullptr;
    PDFSourceReader* m_pdf = nullptr;
    SourceTextReader* m_text = nullptr;
    YouTubeSourceReader* m_video = nullptr;
};

} // namespace tovan
