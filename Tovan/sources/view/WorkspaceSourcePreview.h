#pragma once

#include "contracts/sources/SourceKind.h"
#include "foundation/ContinuousClock.h"
#include "sources/view/YouTubePlayerModule.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class LibreOfficeConverter;
class PDFSourceReader;
class PowerPointSourceReader;
class SourceKindBadge;
class SourceReaderModel;
class SourceReaderSessionCache;
class SourceRepository;
class SourceTextReader;
class YouTubeSourceReader;

struct WorkspaceSourcePreviewServices {
    SourceReaderSessionCache* cache = nullptr;   // the application's when null
    ContinuousClock* clock = nullptr;            // the system's when null
    std::function<bool(const QUrl&)> linkOpener; // the default browser when empty
    LibreOfficeConverter* converter = nullptr;   // the application's when null
    // The video player (tests and pictures); the player module and the build's settings when empty.
    std::function<YouTubePlayerFactory*()> playerFactory;
    std::function<std::optional<YouTubePlayerSettings>()> playerSettings;
};

// A window-modal sheet that shows one source of a workspace without its learning layers: no
// highlights, questions, citations, selection actions or search. A header names the source and its
// kind (with "Open original" for a web address), a notice bar carries the reader's notices, and the
// body shows the document by kind, with page and zoom controls for a PDF. Its own reader model
// loads when the sheet shows and renews the file link while it is open; closing cancels both, while
// "Try Again" and the recovery of a broken PDF link run to their end even after the sheet has gone.
class WorkspaceSourcePreview : public QDialog {
    Q_OBJECT
public:
    using Services = WorkspaceSourcePreviewServices;

    // What the body shows.
    enum class Body { loading, failed, preparingPDF, pdf, slides, outline, text, video };

    static constexpr int minimumSide = 560;
    // Kept free around the sheet inside its window.
    static constexpr int sheetMargin = 20;

    WorkspaceSourcePreview(QUuid sourceID, const SourceRepository& repository, QWidget* parent = nullptr,
                           Services services = Services());
    ~WorkspaceSourcePreview() override;

    static QString kindLabel(SourceKind kind);

    const std::shared_ptr<SourceReaderModel>& model() const { return m_model; }
    Body body() const { return m_body; }
    qint64 pdfPageCount() const { return m_pdfPageCount; }
    // The two tasks the showing started, until closing cancels them.
    bool isLoadAttached() const { return m_attached.has_value(); }

    // What Ctrl with + (or =) and Ctrl with - do: ten percent of zoom, only on a PDF.
    void zoomShortcut(int step);

    // The pieces, for tests and pictures.
    SourceKindBadge* badge() const { return m_badge; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* kindLabelView() const { return m_kind; }
    QPushButton* openOriginalButton() const { return m_openOriginal; }
    QAbstractButton* closeButton() const { return m_close; }
    QWidget* noticeBar() const { return m_notice; }
    QLabel* noticeLabel() const { return m_noticeText; }
    QAbstractButton* dismissButton() const { return m_dismiss; }
    QWidget* pdfBar() const { return m_pdfBar; }
    QAbstractButton* previousPageButton() const { return m_previousPage; }
    QAbstractButton* nextPageButton() const { return m_nextPage; }
    QAbstractButton* zoomOutButton() const { return m_zoomOut; }
    QAbstractButton* zoomInButton() const { return m_zoomIn; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QWidget* transcriptBar() const { return m_transcriptBar; }
    QAbstractButton* previousSegmentButton() const { return m_previousSegment; }
    QAbstractButton* nextSegmentButton() const { return m_nextSegment; }
    QLabel* segmentLabel() const { return m_segmentLabel; }
    // The transcript's segment count (1 when it has none).
    qint64 transcriptSegmentCount() const;
    QWidget* bodyWidget() const { return m_bodyWidget; }
    ContentUnavailableView* failureView() const;
    SourceTextReader* textReader() const;
    PDFSourceReader* pdfReader() const;
    PowerPointSourceReader* slidesReader() const;
    YouTubeSourceReader* videoReader() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    void buildNoticeBar(QVBoxLayout* column);
    void buildPDFBar(QVBoxLayout* column);
    void buildTranscriptBar(QVBoxLayout* column);
    void refreshTranscriptBar();
    void refresh();
    void refreshHeader();
    void refreshPDFBar();
    Body currentBody() const;
    QWidget* makeBody(Body body);
    void updateBody();
    void applyLook();
    void startAttachedTasks();
    void cancelAttachedTasks();
    void tryAgain();

    std::shared_ptr<SourceReaderModel> m_model;
    Services m_services;
    qint64 m_pdfPageCount = 1;
    QString m_inertQuery; // handed to the PDF reader; nothing writes it
    std::optional<std::stop_source> m_attached;
    friend struct WorkspaceSourcePreviewPDFBinding;
    Body m_body = Body::loading;
    bool m_applyingLook = false;

    SourceKindBadge* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_kind = nullptr;
    QPushButton* m_openOriginal = nullptr;
    QAbstractButton* m_close = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_notice = nullptr;
    QLabel* m_noticeSymbol = nullptr;
    QLabel* m_noticeText = nullptr;
    QAbstractButton* m_dismiss = nullptr;
    QWidget* m_pdfBar = nullptr;
    QAbstractButton* m_previousPage = nullptr;
    QAbstractButton* m_nextPage = nullptr;
    QAbstractButton* m_zoomOut = nullptr;
    QAbstractButton* m_zoomIn = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QWidget* m_transcriptBar = nullptr;
    QLabel* m_transcriptTitle = nullptr;
    QAbstractButton* m_previousSegment = nullptr;
    QAbstractButton* m_nextSegment = nullptr;
    QLabel* m_segmentLabel = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QPointer<QWidget> m_bodyWidget;
    QPointer<QLabel> m_outlineNotice;
    QPointer<QLabel> m_outlineSymbol;
};

} // namespace tovan
