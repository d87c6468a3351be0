#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceReaderContent.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/YouTubeEmbedPlayerPage.h"
#include "sources/model/YouTubeTranscript.h"
#include "sources/view/YouTubePlayerModule.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QAction;
class QLabel;

namespace tovan {

class ContentUnavailableView;
class EasedValue;
class HoverProgress;
class YouTubePlayerFrame;
class YouTubeReaderHeader;
class YouTubeResizeHandle;
class YouTubeTranscriptPanel;

// What the video reader shows and where its passages go; `setSelectedSegment` is the other half of
// the segment binding (the reader writes the segment it selects there).
struct YouTubeSourceReaderInputs {
    SourceReaderContent content;
    qint64 selectedSegment = 1;
    std::function<void(qint64)> setSelectedSegment;
    QList<SourceAnnotation> annotations;
    bool hasActiveQuestionDraft = false;
    std::function<void(const SourceReaderSelection&, SourceAnnotationColor)> saveHighlight;
    std::function<void(const SourceReaderSelection&)> askQuestion;
    std::function<void(const SourceReaderSelection&)> addToQuestion;
};

struct YouTubeSourceReaderServices {
    std::function<bool(const QUrl&)> linkOpener;           // the default browser when empty
    std::function<YouTubePlayerFactory*()> playerFactory; // the player module when empty
    std::function<std::optional<YouTubePlayerSettings>()> playerSettings; // the build's when empty
};

// The reader of a video source: the embedded player above the video's header, a drag handle that
// trades height between video and transcript, and the timed transcript of one segment. The player
// reports its position; the reader derives the playing caption and paragraph, keeps the segment on
// it while following playback, and sends a seek for each paragraph clicked. Without caption lines
// it shows only the unavailable state. The transcript is built once per content change; a long one
// on a worker, with "Loading transcript…" shown meanwhile.
class YouTubeSourceReader : public QWidget {
    Q_OBJECT
public:
    using Inputs = YouTubeSourceReaderInputs;
    using Services = YouTubeSourceReaderServices;

    explicit YouTubeSourceReader(QWidget* parent = nullptr, Services services = Services());
    ~YouTubeSourceReader() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_in; }
    const YouTubeTranscript& transcript() const { return m_transcript; }

    // Screen state.
    bool videoIsVisible() const { return m_videoVisible; }
    const QString& transcriptQuery() const { return m_query; }
    bool followsPlayback() const { return m_follows; }
    double currentTime() const { return m_currentTime; }
    const std::optional<YouTubeSeekRequest>& seekRequest() const { return m_seekRequest; }
    std::optional<double> preferredPlayerHeight() const { return m_preferredHeight; }
    std::optional<qint64> activeCaptionID() const { return m_activeCaption; }
    std::optional<qint64> currentParagraphID() const { return m_currentParagraph; }
    qint64 shownSegmentID() const;
    std::optional<QUrl> watchPageURL() const;

    // What the player, the panel and the header do.
    void setCurrentTime(double seconds);
    void setTranscriptQuery(const QString& query);
    void setFollowsPlayback(bool follows);
    void seekToParagraph(qint64 paragraphID);
    void highlightParagraph(qint64 paragraphID);
    void askAboutParagraph(qint64 paragraphID);
    void toggleVideo();
    void focusTranscriptSearch();
    void setPreferredPlayerHeight(double height); // clamped to the current size

    // The pieces, for tests and pictures.
    bool isUnavailable() const { return m_unavailable != nullptr; }
    // A long transcript is being built on a worker: the reader shows that it is loading.
    bool isBuildingTranscript() const { return m_building != nullptr; }
    static QString buildingLabel() { return QStringLiteral("Loading transcript\u2026"); }
    // Section text past this many UTF-16 units is built on a worker (about 12,000 caption lines;
    // built here, 100,000 took a tenth of a second and more).
    static constexpr qsizetype workerBuildLength = 1024 * 1024;
    QWidget* unavailableView() const { return m_unavailable; }
    ContentUnavailableView* unavailableContent() const { return m_unavailableContent; }
    QAbstractButton* unavailableOpenButton() const { return m_unavailableOpen; }
    YouTubeTranscriptPanel* panel() const { return m_panel; }
    QWidget* playerFrame() const;
    YouTubePlayer* player() const { return m_player; }
    bool showsPlaceholder() const;
    // The player's page or the video service's script did not load: the frame says so.
    bool showsPlayerFailure() const;
    static QString playerFailureTitle() { return QStringLiteral("The video couldn\u2019t load."); }
    static QString playerFailureMessage()
    {
        return QStringLiteral("Check your connection, then hide and show the video again, or watch it on YouTube.");
    }
    YouTubeResizeHandle* resizeHandle() const { return m_handle; }
    QLabel* titleLabel() const;
    QLabel* factsLabel() const;
    QAbstractButton* videoButton() const;
    QAbstractButton* openButton() const;
    QRect playerRect() const;
    // The window command that focuses the transcript search (Ctrl+Shift+F), named for the desktop.
    QAction* searchTranscriptAction() const { return m_searchTranscript; }
    // How much of the video block shows: 0 … 1; Hide and Show ease it over 0.18 s (at once under
    // reduce motion).
    double videoReveal() const;
    static constexpr int videoToggleMilliseconds = 180;

signals:
    void currentParagraphChanged(std::optional<qint64> id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class YouTubeResizeHandle;
    struct Built {
        YouTubeTranscript transcript;
        QList<YouTubeTranscript::Paragraph> allParagraphs;
    };
    static Built build(const SourceReaderContent& content);
    void startBuild();
    void applyInputs(bool contentChanged);
    void rebuild();
    void buildUnavailable();
    void buildMain();
    void tearDown();
    void clampSelectedSegment();
    void selectSegment(qint64 segment);
    void refreshSegment(bool force);
    void refreshHeader();
    void updatePlayback();
    void ensurePlayer();
    void destroyPlayer();
    void showPlayerFailure();
    void pushToPlayer();
    void layoutMain();
    void applyLook();
    double currentPlayerHeight() const;
    void dragMoved(double translation);
    void dragEnded(double translation);
    void openLink(const QUrl& url) const;
    const YouTubeTranscript::Paragraph* paragraphWithID(qint64 id) const;

    Services m_services;
    Inputs m_in;
    bool m_hasContent = false;
    YouTubeTranscript m_transcript;
    QList<YouTubeTranscript::Paragraph> m_allParagraphs;

    bool m_videoVisible = true;
    EasedValue* m_videoMotion = nullptr; // how much of the video block shows
    QAction* m_searchTranscript = nullptr;
    QString m_query;
    bool m_follows = true;
    double m_currentTime = 0;
    std::optional<YouTubeSeekRequest> m_seekRequest;
    std::optional<double> m_preferredHeight;
    double m_dragOffset = 0;
    double m_dragStart = 0;
    bool m_dragging = false;

    std::optional<qint64> m_activeCaption;
    std::optional<qint64> m_currentParagraph;
    qint64 m_displayedSegment = 0;
    QList<SourceAnnotation> m_displayedAnnotations;
    bool m_applyingLook = false;

    QWidget* m_building = nullptr; // the loading page while a worker builds the transcript
    QFutureWatcher<Built> m_buildWatcher;
    int m_buildGeneration = 0;
    QWidget* m_unavailable = nullptr;
    ContentUnavailableView* m_unavailableContent = nullptr;
    QAbstractButton* m_unavailableOpen = nullptr;
    QWidget* m_main = nullptr;
    YouTubePlayerFrame* m_frame = nullptr;
    YouTubeReaderHeader* m_header = nullptr;
    YouTubeResizeHandle* m_handle = nullptr;
    QWidget* m_hiddenDivider = nullptr;
    YouTubeTranscriptPanel* m_panel = nullptr;
    YouTubePlayer* m_player = nullptr;
    QPointer<QWidget> m_playerWidget;
    bool m_playerMissing = false;
};

// The strip between the video and the transcript: dragging it (or Up and Down with focus) gives
// height to one or the other; the player is resized once, when the drag ends.
class YouTubeResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit YouTubeResizeHandle(YouTubeSourceReader* reader);
    bool isHovered() const;
    bool isDragging() const;
    // The grip's hover and drag looks as drawn, each easing over 0.14 s (at once under reduce motion).
    double hoverProgress() const;
    double dragProgress() const;
    QString accessibilityValue() const;
    qint64 accessibilityHeight() const; // the player's height, truncated
    std::pair<qint64, qint64> accessibilityRange() const;
    // The adjustable action: 24 points more or less video.
    void adjust(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    YouTubeSourceReader* m_reader;
    HoverProgress* m_hover;
    HoverProgress* m_drag;
    double m_pressY = 0;
};

} // namespace tovan
