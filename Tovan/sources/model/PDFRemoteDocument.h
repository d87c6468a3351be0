#pragma once

#include "sources/model/PDFPageLinks.h"
#include "sources/model/PDFWorkerProtocol.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QProcess;

namespace tovan {

class PDFPictureMemory;

// A PDF opened in the helper process (tovan-pdf-worker) instead of in the window: a file from
// outside can loop or allocate without end inside the PDF engine, and only a process can be
// stopped. Requests go to the helper one at a time, each under a time limit, and the helper runs
// under a memory limit; only pictures go out a few at a time (the tiles in view), each timed once
// the helper is on it. A request that dies or runs out of time stops the helper; its page is
// marked broken (pageBroken) and answers nothing more, while the rest of the document goes on in a
// helper started again on demand. After too many such failures the document gives up.
//
// Pages, links, page texts and selections are asked for asynchronously: the window never waits on
// the helper (only openNow does, for tests and tools). A text request that dies or runs out of
// time leaves its page's picture alone: only that page's text is given up.
class PDFRemoteDocument : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 memoryBytes = qint64(2) << 30;
        std::chrono::milliseconds open{15000};
        std::chrono::milliseconds request{5000};
        std::chrono::milliseconds immediate{1000};
        int failures = 8; // requests that may fail before the document gives up
        // How far one request of page texts or page sizes goes: a long document's are asked in
        // batches, each well inside the request's time limit (the helper stops a batch when its
        // time or its bytes are spent) and short enough that a picture asked meanwhile waits little.
        pdfworker::Batch textBatch{2048, qint64(1) << 20, 40};
        pdfworker::Batch sizeBatch{8192, qint64(1) << 20, 40};
    };
    static Limits defaultLimits() { return {}; }
    // The helper's path: TOVAN_PDF_WORKER when set, else tovan-pdf-worker beside this program or
    // one folder up (the tests and benchmarks are built one folder below it).
    static QString workerProgram();
    // Starts a spare helper (if there is none) that the next document takes instead of starting
    // its own, so a reader that will show a PDF soon can have it ready while the file downloads.
    // Once taken, the next spare is started; spares end with the application.
    static void prestartHelper(qint64 memoryBytes = defaultLimits().memoryBytes);
    // The spare's process id; 0 when there is none.
    static qint64 warmHelperProcessId();
    // Helpers stopped but not yet gone (under a sanitizer each is given time to end on its own).
    static int helpersEnding();
    // Texts, selections and extents asked of any document whose askers have not woken yet. Each
    // wakes with its answer, or with none once its document has gone: a reader that went leaves
    // none behind after a few turns of the event loop.
    static int waitingAskers() { return waitingAskersCount(); }

    // Opens `bytes` in a new helper. Throws UnreadablePDFError ("The file is not a readable PDF.") when the
    // helper cannot open it within its limits, TaskCancelledError when stopped. With `firstPage`
    // the helper draws that page as soon as it has answered, timed as a picture of that page.
    static QCoro::Task<std::shared_ptr<PDFRemoteDocument>> open(QByteArray bytes, std::stop_token stop = {},
                                                                 Limits limits = defaultLimits(),
                                                                 pdfworker::FirstPage firstPage = {});
    // The same, waiting for it (tests and tools); null when it cannot be opened.
    static std::shared_ptr<PDFRemoteDocument> openNow(QByteArray bytes, Limits limits = defaultLimits());

    ~PDFRemoteDocument() override;

    int pageCount() const { return int(m_pageSizes.size()); }
    QSizeF pagePointSize(int page) const;
    bool isPageBroken(int page) const { return m_brokenPages.contains(page); }
    bool hasGivenUp() const { return m_gaveUp; }
    // How many times a helper was started for this document.
    int helperStarts() const { return m_starts; }

    // Draws the part `clip` (device pixels) of the page scaled to `scaledSize`; `done` gets the
    // picture, or nullopt when the page could not be drawn. Returns a ticket for cancel().
    quint32 render(int page, QSize scaledSize, QRect clip, std::function<void(std::optional<QImage>)> done);
    // Drops a render that has not been sent yet (false when it is already out); `done` is not called.
    bool cancel(quint32 ticket);
    void links(int page, std::function<void(QList<PDFPageLink>)> done);
    // Waits behind the pictures; nullopt when the page is broken.
    QCoro::Task<std::optional<QString>> pageText(int page);
    // The texts of the pages from `first` on, as many as one batch reads (at least one, never past a
    // page whose text could not be read); nullopt when the batch could not be read.
    // Sent at once when the helper is free, so a batch asked ahead of the window's need goes out
    // before the window turns to the one before it.
    QCoro::Task<std::optional<QList<QString>>> pageTexts(int first);
    // Batches of page texts asked and not yet answered (queued or with the helper).
    int pageTextBatchesAsked() const;
    // Batches of page texts not yet sent end without going out (their askers get nullopt); one
    // with the helper is left to finish (its asker may no longer listen).
    void dropPageTextBatches();
    const Limits& limits() const { return m_limits; }

    // Ahead of the pictures (a drag waits on them); nullopt when the page's text cannot be read.
    QCoro::Task<std::optional<pdfworker::FoundText>> selectionLater(int page, QPointF from, QPointF to);
    QCoro::Task<std::optional<pdfworker::FoundText>> selectionAtLater(int page, int start, int length);
    QCoro::Task<std::optional<pdfworker::TextExtent>> textExtentLater(int page);

    // A page whose text could not be read in time: its picture stays, its text is not asked again.
    bool isPageTextless(int page) const { return m_textlessPages.contains(page); }

Q_SIGNALS:
    void pageBroken(int page);
    // The sizes of a long document's later pages came in and some differ from those given at first.
    void pageSizesChanged();
    void opened(bool ok); // internal: the first open's outcome

private:
    struct Pending {
        pdfworker::Request request;
        std::function<void(std::optional<QByteArray>)> done; // empty for an immediate request
        std::chrono::milliseconds limit{0};
        bool drawnAhead = false; // the first page the helper draws after the open, never sent itself
    };

    PDFRemoteDocument(QByteArray bytes, Limits limits);
    bool startHelper();
    enum class Stop { whenDone, late };
    void stopHelper(Stop how = Stop::whenDone);
    void send(Pending pending);
    void pump();
    void schedulePump();
    void readAnswers();
    void helperExited();
    void failInFlight();
    bool canSendBehind() const;
    void sendPicturesBehind(); // the pictures queued next, while the helper draws the one before
    void giveUp();
    void dropDrawnAhead();
    enum class Turn { first, inOrder, firstInBackground, background };
    void enqueue(Pending pending, Turn turn);
    QCoro::Task<std::optional<QByteArray>> ask(pdfworker::Request request, Turn turn);
    static int& waitingAskersCount();
    bool isDropped(const pdfworker::Request& request) const;
    std::optional<QByteArray> callNow(pdfworker::Request request);
    void askPageSizes();
    void askPageSizesFrom(int first);
    // True when another batch is to be asked after this one.
    bool takePageSizes(int first, const std::optional<QByteArray>& answer);
    pdfworker::Request pageSizesRequest(int first) const;
    static void finish(Pending& pending, std::optional<QByteArray> answer);
    void takePicture(const pdfworker::Request& request, const QByteArray& frame);

    QByteArray m_bytes;
    Limits m_limits;
    pdfworker::FirstPage m_firstPage;
    QList<QSizeF> m_pageSizes;
    bool m_openedOnce = false;
    bool m_firstOpenSent = false;

    QProcess* m_helper = nullptr;
    QPointer<PDFPictureMemory> m_pictures; // the helper's, when it has one
    quint32 m_nextSlot = 0;
    QHash<quint32, QImage> m_slotPictures; // by ticket: taken out of their slots, waiting to be handed out
    bool m_helperHasDocument = false;
    bool m_onSpare = false;   // the helper is the spare taken for the first open
    bool m_retryOpen = false; // that spare died before answering: the open is tried once more
    bool m_sizesWanted = false; // a long document's later page sizes, asked once pictures are
    bool m_sizesDiffer = false; // some measured so far differ from those given at the open
    int m_starts = 0;
    QByteArray m_readBuffer;
    qsizetype m_readOffset = 0;
    QTimer m_timer;
    quint32 m_nextId = 1;
    std::deque<Pending> m_queue;      // pictures (and a drag's selections first), in order
    std::deque<Pending> m_background; // links and page sizes, then page texts, after the pictures
    std::optional<Pending> m_inFlight;  // the request the helper is working on, timed
    std::deque<Pending> m_sentBehind;   // pictures sent after it, answered in order
    bool m_holding = false; // an immediate request is waiting: answers are read, nothing new is sent
    bool m_pumpScheduled = false;
    std::optional<QByteArray> m_immediateAnswer;
    QSet<int> m_brokenPages;
    QSet<int> m_textlessPages;
    int m_failures = 0;
    bool m_gaveUp = false;
};

} // namespace tovan
