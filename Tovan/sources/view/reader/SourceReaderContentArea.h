#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "sources/model/SourceReaderScreenRules.h"
#include "sources/model/SourceReaderSelection.h"

#include <QUuid>
#include <QWidget>

#include <exception>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace tovan {

class PDFSourceReader;
class PowerPointSourceReader;
class SourceReaderView;
class SourceTextReader;
class YouTubeSourceReader;

// The reading area of the loaded screen: by the content's kind the video reader, the slide preview,
// "Preparing PDF…" until the signed link arrives and then the PDF reader, or the readable source
// (notices, the "Readable source" header with "Open original", the text reader). It also holds the
// screen's handlers for what a reader reports. Work they start runs to its end in the model; what
// it hands back to the screen afterwards happens only while the screen still exists.
class SourceReaderContentArea : public QWidget {
    Q_OBJECT
public:
    using Choice = sourcereaderscreen::ContentChoice;

    explicit SourceReaderContentArea(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();

    std::optional<Choice> choice() const { return m_choice; }
    PDFSourceReader* pdfReader() const { return m_pdf; }
    SourceTextReader* textReader() const { return m_text; }
    YouTubeSourceReader* videoReader() const { return m_video; }
    PowerPointSourceReader* slidesReader() const { return m_slides; }
    QWidget* slideNotice() const { return m_slideNotice; }
    QWidget* contentNotice() const { return m_contentNotice; }
    QString contentNoticeText() const;
    QWidget* readableHeader() const { return m_readableHeader; }
    QPushButton* openOriginalButton() const { return m_openOriginal; }
    QWidget* preparingPDF() const { return m_preparing; }
    // The source the readers were made for; another one makes them anew.
    QUuid identity() const { return m_identity; }

    // The handlers, as the readers call them.
    void readerSaveHighlight(const SourceReaderSelection& selection, SourceAnnotationColor color);
    void readerAskQuestion(const SourceReaderSelection& selection);
    void readerAddToQuestion(const SourceReaderSelection& selection);
    void readerSelectAnnotation(const QUuid& id);
    void readerSelectQuestion(const QUuid& id);
    void readerSelectCitation(const QUuid& id);
    void updatePDFPageCount(qint64 count);
    void handleSignedURLLoadFailure(std::exception_ptr cause);
    void openAnnotationMenu(const SourceAnnotation& annotation);
    void openOriginal(const QUrl& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    void resetReaders();
    void showPDF();
    void showReadable(SourceKind kind);
    void showVideo();
    void showSlides();
    void passToQuestion(const SourceReaderSelection& selection, bool adding);
    void applyLook();
    QWidget* makeNotice(const QString& symbol, QLabel** text);

    SourceReaderView& m_view;
    QStackedLayout* m_stack = nullptr;
    std::optional<Choice> m_choice;
    QUuid m_identity;
    QWidget* m_preparing = nullptr;
    PDFSourceReader* m_pdf = nullptr;
    PowerPointSourceReader* m_slides = nullptr;
    YouTubeSourceReader* m_video = nullptr;
    QWidget* m_readable = nullptr;
    QWidget* m_slideNotice = nullptr;
    QLabel* m_slideNoticeText = nullptr;
    QWidget* m_contentNotice = nullptr;
    QLabel* m_contentNoticeText = nullptr;
    QList<QLabel*> m_noticeSymbols;
    QWidget* m_readableHeader = nullptr;
    QLabel* m_readableLabel = nullptr;
    QLabel* m_readableSymbol = nullptr;
    QPushButton* m_openOriginal = nullptr;
    SourceTextReader* m_text = nullptr;
};

} // namespace tovan
