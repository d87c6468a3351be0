#pragma once

#include "contracts/sources/SourceDetail.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class QVariantAnimation;

namespace tovan {

class ContentUnavailableView;
class SourceDetailModel;
class WorkspaceSourcePreview;

// One source of a workspace: its title, summary and readiness, how far processing has got and,
// once extracted, its chapters and topics beside the ladder and notebooks cards. Draws the model
// and calls its operations; keeps nothing of its own. The presenting screen hands in its header
// (shown on top in every state) and the action that leaves the screen. Loads on every showing;
// hiding stops that load.
class SourceDetailView : public QWidget {
    Q_OBJECT
public:
    SourceDetailView(QWidget* header, std::shared_ptr<SourceDetailModel> model, std::function<void()> back,
                     QWidget* parent = nullptr);
    ~SourceDetailView() override;

    const std::shared_ptr<SourceDetailModel>& model() const { return m_model; }
    enum class Face { loading, failed, loaded };
    Face face() const;
    ContentUnavailableView* failureView() const { return m_failure; }
    // The detail column of the loaded face (rebuilt on every change); null in the other faces.
    QWidget* detailColumn() const { return m_column; }
    bool usesWideArrangement() const { return m_wide; }
    // How far the toggle's slide has come (1 when none runs).
    double topicMotionProgress() const { return m_topicProgress; }
    // The preview sheet while the model asks for it ("Read source"); closing it clears the request.
    WorkspaceSourcePreview* preview() const;
    // Opened from the keyboard: "Sources" takes focus with the ring once the detail shows.
    void takeKeyboardFocusWhenLoaded();

    // What the detail column shows below the header row (the first rule that holds).
    enum class Body { failedCard, processingCard, extraction, nothing };
    static Body body(const SourceDetail& detail);
    // Chapters beside the side column when the width left inside the column's insets allows both.
    static bool fitsWideArrangement(int availableWidth);
    static constexpr int sideColumnWidth = 330;
    static constexpr int minimumChaptersWidth = 380;

    // The pieces placed in this screen's slots.
    static QString summaryLine(const SourceDetail& detail);
    static QWidget* topicDetail(const std::shared_ptr<SourceDetailModel>& model, const SourceTopic& topic,
                                QWidget* parent);
    static QWidget* sideColumn(const std::shared_ptr<SourceDetailModel>& model, const SourceExtraction& extraction,
                               const SourceDetail& detail, QWidget* parent);

    // Texts the screen composes.
    static QString failedCardTitle(const SourceDetail& detail);
    static QString failedCardMessage(const SourceDetail& detail);
    static bool offersRetry(const SourceDetail& detail);
    static QString topicCountText(qsizetype count);
    static QString prerequisiteText(const SourceTopic& topic);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void presentPreviewIfAsked();
    void placeHeader(QVBoxLayout* layout);
    void rebuildColumn(const SourceDetail& detail);
    QWidget* makeHeaderRow(const SourceDetail& detail, QWidget* parent);
    QWidget* makeReadinessLine(const SourceDetail& detail, QWidget* parent);
    QWidget* makeStatsStrip(const SourceExtraction& extraction, QWidget* parent);
    QWidget* makeStatusCard(const SourceDetail& detail, bool failed, QWidget* parent);
    QWidget* makeRefreshNotice(const QString& text, QWidget* parent);
    QWidget* makeExtractionArea(const SourceDetail& detail, QWidget* parent);
    QWidget* makeChapterCard(const SourceChapter& chapter, qsizetype position, QWidget* parent);
    QWidget* makeTopicBlock(const SourceTopic& topic, QWidget* parent);
    int availableColumnWidth() const;
    QWidget* makeTopicPanel(const SourceTopic& topic, QWidget* parent);
    // Starts the slide between the panel shown last and the one the model now expands.
    void noticeExpandedTopic();
    void stepTopicMotion(double progress);

    QPointer<QWidget> m_header;
    std::shared_ptr<SourceDetailModel> m_model;
    std::function<void()> m_back;
    std::optional<std::stop_source> m_appearance;

    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QVBoxLayout* m_loadingLayout;
    QWidget* m_failedPage;
    QVBoxLayout* m_failedLayout;
    ContentUnavailableView* m_failure;
    QScrollArea* m_scroll;
    QWidget* m_loadedContent;
    QVBoxLayout* m_loadedLayout;
    QPointer<QWidget> m_column;
    bool m_focusOnArrival = false;
    QPointer<QWidget> m_preview; // a WorkspaceSourcePreview
    bool m_wide = true;
    // The expanded panel as the column last showed it, and the toggle's slide while it runs: the
    // entering topic's panel opens as `m_topicProgress` goes to 1, the leaving one's closes.
    std::optional<QUuid> m_shownTopic;
    bool m_shownAnyTopics = false;
    std::optional<QUuid> m_enteringTopic;
    std::optional<QUuid> m_leavingTopic;
    double m_topicProgress = 1;
    QPointer<QVariantAnimation> m_topicMotion;
};

} // namespace tovan
