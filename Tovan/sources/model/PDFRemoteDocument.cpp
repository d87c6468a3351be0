#include "sources/model/PDFRemoteDocument.h"

#include "foundation/Async.h"
#include "foundation/SignalAwait.h"
#include "foundation/TovanError.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tovan {

using pdfworker::Request;
using pdfworker::RequestKind;

namespace {
namespace remote_detail {

QStringList helperArguments(qint64 memoryBytes)
{
    return {QStringLiteral("--memory-limit"), QString::number(memoryBytes)};
}

bool runsUnder(const QProcess* helper, qint64 memoryBytes)
{
    return helper->arguments().mid(0, 2) == helperArguments(memoryBytes);
}

} // namespace remote_detail
} // namespace

// The memory a helper draws its pictures into, mapped here to read them; it goes with its helper.
class PDFPictureMemory : public QObject {
public:
    explicit PDFPictureMemory(QObject* helper) : QObject(helper)
    {
        m_descriptor = ::memfd_create("tovan-pdf-pictures", MFD_CLOEXEC);
        if (m_descriptor < 0)
            return;
        if (::ftruncate(m_descriptor, pdfworker::pictureMemoryBytes) == 0) {
            void* memory = ::mmap(nullptr, size_t(pdfworker::pictureMemoryBytes), PROT_READ, MAP_SHARED, m_descriptor, 0);
            if (memory != MAP_FAILED)
                m_memory = static_cast<const uchar*>(memory);
        }
        if (!m_memory)
            closeDescriptor();
    }
    ~PDFPictureMemory() override
    {
        if (m_memory)
            ::munmap(const_cast<uchar*>(m_memory), size_t(pdfworker::pictureMemoryBytes));
        closeDescriptor();
    }
    int descriptor() const { return m_descriptor; }
    // Once the helper has it (it is forked): the window keeps only the mapping.
    void closeDescriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }
    const uchar* slot(int slot) const { return m_memory ? m_memory + slot * pdfworker::pictureSlotBytes : nullptr; }

private:
    int m_descriptor = -1;
    const uchar* m_memory = nullptr;
};

namespace {
namespace remote_detail {

// Starts the helper with its arguments and its picture memory; a sanitizer build hands it the
// sanitizer's limit.
void startHelperProcess(QProcess* helper, qint64 memoryBytes)
{
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->setProgram(PDFRemoteDocument::workerProgram());
    QStringList arguments = helperArguments(memoryBytes);
    auto* pictures = new PDFPictureMemory(helper);
    if (const int descriptor = pictures->descriptor(); descriptor >= 0) {
        arguments.append(QStringLiteral("--picture-memory"));
        helper->setChildProcessModifier([descriptor] {
            // In the child, before it runs the helper: the memory at the descriptor agreed.
            if (descriptor == pdfworker::pictureMemoryDescriptor)
                ::fcntl(descriptor, F_SETFD, 0);
            else
                ::dup2(descriptor, pdfworker::pictureMemoryDescriptor);
        });
    } else {
        delete pictures; // the pictures come through the pipe
    }
    helper->setArguments(arguments);
    if (pdfworker::underAddressSanitizer && memoryBytes > 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString inherited = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           QString::fromLocal8Bit(pdfworker::sanitizerOptions(inherited.toLocal8Bit(), memoryBytes)));
        helper->setProcessEnvironment(environment);
    }
    helper->start();
    if (auto* pictures = helper->findChild<PDFPictureMemory*>())
        pictures->closeDescriptor();
}

QPointer<QProcess>& spareHelper()
{
    static QPointer<QProcess> spare;
    return spare;
}

// Under a sanitizer a helper is asked to end (its requests' pipe closed) and given this long to
// leave on its own, so that its leak check runs and its reports reach the run that started it;
// one still busy then is killed. Elsewhere a helper is killed at once.
constexpr int sanitizerGraceMs = 10000;

// Stops `helper` as above, without waiting for it. One stopped `late` (at work on a request that
// ran out of time, or that sent more than any answer holds) is killed at once in every build: what
// it would still do is the engine's work on a page already given up, which on a hostile page takes
// seconds or never ends, and its check could run only after that work.
void endHelper(QProcess* helper, bool late)
{
    if (!pdfworker::underAddressSanitizer || late) {
        helper->kill();
        return;
    }
    helper->closeWriteChannel();
    QTimer::singleShot(sanitizerGraceMs, helper, [helper] {
        if (helper->state() != QProcess::NotRunning)
            helper->kill();
    });
}

// Holds the spare for the application and stops it as the application goes, before Qt would
// complain of a process destroyed while running.
class SpareHolder : public QObject {
public:
    using QObject::QObject;
    ~SpareHolder() override
    {
        const QList<QProcess*> helpers = findChildren<QProcess*>();
        if (pdfworker::underAddressSanitizer) {
            QDeadlineTimer grace(sanitizerGraceMs);
            for (QProcess* helper : helpers)
                helper->closeWriteChannel();
            for (QProcess* helper : helpers)
                helper->waitForFinished(int(std::max<qint64>(1, grace.remainingTime())));
        }
        for (QProcess* helper : helpers) {
            helper->kill();
            helper->waitForFinished(1000);
        }
    }
};

QObject* spareHolder()
{
    static QPointer<QObject> holder;
    if (!holder)
        holder = new SpareHolder(QCoreApplication::instance());
    return holder;
}

// Pictures out at once: the tiles in view are asked together, so the helper goes from one to the
// next without waiting on the window between them.
constexpr int picturesInFlight = 4;

bool isTextRequest(RequestKind kind)
{
    return kind == RequestKind::pageText || kind == RequestKind::pageTexts || kind == RequestKind::selection || kind == RequestKind::selectionAt
           || kind == RequestKind::textExtent;
}

} // namespace remote_detail
} // namespace

using namespace remote_detail;

void PDFRemoteDocument::prestartHelper(qint64 memoryBytes)
{
    QPointer<QProcess>& spare = spareHelper();
    if (spare && spare->state() != QProcess::NotRunning && runsUnder(spare, memoryBytes))
        return;
    if (QProcess* old = spare.data()) {
        if (old->state() == QProcess::NotRunning) {
            old->deleteLater();
        } else {
            QObject::connect(old, &QProcess::finished, old, &QObject::deleteLater);
            endHelper(old, false); // a spare is never asked anything
        }
    }
    auto* helper = new QProcess(spareHolder());
    startHelperProcess(helper, memoryBytes);
    spare = helper;
}

qint64 PDFRemoteDocument::warmHelperProcessId()
{
    const QPointer<QProcess>& spare = spareHelper();
    return spare && spare->state() == QProcess::Running ? spare->processId() : 0;
}

int& PDFRemoteDocument::waitingAskersCount()
{
    static int waiting = 0;
    return waiting;
}

int PDFRemoteDocument::helpersEnding()
{
    int ending = 0;
    for (const QProcess* helper : spareHolder()->findChildren<QProcess*>())
        if (helper != spareHelper() && helper->state() != QProcess::NotRunning)
            ++ending;
    return ending;
}

QString PDFRemoteDocument::workerProgram()
{
    const QString configured = qEnvironmentVariable("TOVAN_PDF_WORKER");
    if (!configured.isEmpty())
        return configured;
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {here + QStringLiteral("/tovan-pdf-worker"), here + QStringLiteral("/../tovan-pdf-worker")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return here + QStringLiteral("/tovan-pdf-worker");
}

PDFRemoteDocument::PDFRemoteDocument(QByteArray bytes, Limits limits) : m_bytes(std::move(bytes)), m_limits(limits)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The answer may be waiting in the pipe already: a window held up (a long paint) lets the
        // time run out while the helper was quick, and that page is late, not broken.
        if (m_helper && m_inFlight) {
            m_helper->waitForReadyRead(0);
            readAnswers();
            if (!m_inFlight || m_timer.isActive())
                return;
        }
        // The request in flight ran out of time: only stopping the helper ends it.
        failInFlight();
        stopHelper(Stop::late);
        schedulePump();
    });
}

PDFRemoteDocument::~PDFRemoteDocument()
{
    m_timer.stop();
    stopHelper();
    // Every request still here goes with the document, the one with the helper too: their askers
    // wake to a failure (ask); the callbacks of pictures and links are not called.
    m_queue.clear();
    m_background.clear();
    m_inFlight.reset();
    m_sentBehind.clear();
}

QSizeF PDFRemoteDocument::pagePointSize(int page) const
{
    return page >= 0 && page < m_pageSizes.size() ? m_pageSizes.at(page) : QSizeF();
}

QCoro::Task<std::shared_ptr<PDFRemoteDocument>> PDFRemoteDocument::open(QByteArray bytes, std::stop_token stop, Limits limits,
                                                                         pdfworker::FirstPage firstPage)
{
    std::shared_ptr<PDFRemoteDocument> document(new PDFRemoteDocument(std::move(bytes), limits));
    document->m_firstPage = firstPage;
    bool ok = false;
    {
        const QPointer<PDFRemoteDocument> guard(document.get());
        // A reader that goes away stops a long open at once instead of at its limit.
        const std::stop_callback onStop(stop, [guard] {
            QMetaObject::invokeMethod(guard, [guard] {
                if (guard) {
                    guard->giveUp();
                }
            }, Qt::QueuedConnection);
        });
        auto wait = async::signalled(document.get(), &PDFRemoteDocument::opened);
        const QMetaObject::Connection outcome = QObject::connect(
            document.get(), &PDFRemoteDocument::opened, document.get(), [&ok](bool result) { ok = result; });
        document->pump();
        co_await std::move(wait);
        QObject::disconnect(outcome);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    if (!ok)
        throw UnreadablePDFError();
    co_return document;
}

std::shared_ptr<PDFRemoteDocument> PDFRemoteDocument::openNow(QByteArray bytes, Limits limits)
{
    std::shared_ptr<PDFRemoteDocument> document(new PDFRemoteDocument(std::move(bytes), limits));
    Limits opening = limits;
    opening.immediate = limits.open;
    std::swap(document->m_limits, opening);
    std::optional<QByteArray> answer;
    do {
        if (!document->startHelper())
            return nullptr;
        Request request;
        request.kind = RequestKind::open;
        request.bytes = document->m_bytes;
        answer = document->callNow(std::move(request));
    } while (!answer && std::exchange(document->m_retryOpen, false));
    std::swap(document->m_limits, opening);
    const std::optional<QList<QSizeF>> sizes = answer ? pdfworker::decodeOpen(*answer) : std::nullopt;
    if (!sizes || sizes->isEmpty())
        return nullptr;
    document->m_pageSizes = *sizes;
    document->m_openedOnce = true;
    document->m_helperHasDocument = true;
    for (int first = pdfworker::pagesSizedAtOpen; first < document->pageCount();) {
        const std::optional<QByteArray> sizes = document->callNow(document->pageSizesRequest(first));
        const int before = first;
        if (!document->takePageSizes(first, sizes))
            break;
        first = before + int(pdfworker::decodeOpen(*sizes)->size());
    }
    if (std::exchange(document->m_sizesDiffer, false))
        Q_EMIT document->pageSizesChanged();
    return document;
}

bool PDFRemoteDocument::startHelper()
{
    if (m_helper)
        return true;
    if (m_gaveUp)
        return false;
    QProcess* helper = nullptr;
    QPointer<QProcess>& spare = spareHelper();
    const qint64 memory = m_limits.memoryBytes;
    const bool matching = spare && runsUnder(spare, memory);
    if (m_starts == 0 && matching && spare->state() != QProcess::NotRunning && spare->bytesAvailable() == 0) {
        // A spare that is up (or coming up) already: taken, and the next one started once this turn is over.
        helper = std::exchange(spare, nullptr);
        helper->setParent(this);
        m_onSpare = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [memory] { prestartHelper(memory); });
    } else {
        if (matching && spare->state() == QProcess::NotRunning) {
            // The spare died: this document starts its own, and a new spare is kept after it.
            QTimer::singleShot(0, QCoreApplication::instance(), [memory] { prestartHelper(memory); });
        }
        helper = new QProcess(this);
        startHelperProcess(helper, memory);
    }
    connect(helper, &QProcess::readyReadStandardOutput, this, &PDFRemoteDocument::readAnswers);
    connect(helper, &QProcess::finished, this, &PDFRemoteDocument::helperExited);
    ++m_starts;
    if (!helper->waitForStarted(5000)) {
        qWarning("The PDF helper %s could not be started.", qPrintable(helper->program()));
        helper->disconnect(this);
        delete helper;
        giveUp();
        return false;
    }
    m_helper = helper;
    m_pictures = helper->findChild<PDFPictureMemory*>();
    m_helperHasDocument = false;
    m_readBuffer.clear();
    m_readOffset = 0;
    return true;
}

void PDFRemoteDocument::stopHelper(Stop how)
{
    if (!m_helper)
        return;
    m_onSpare = false;
    QProcess* const helper = std::exchange(m_helper, nullptr);
    m_pictures = nullptr;
    helper->disconnect(this);
    // Never waited for on this thread: it is gathered once it has gone, and one still going when
    // the application ends is stopped with the spares.
    helper->setParent(spareHolder());
    if (helper->state() == QProcess::NotRunning) {
        helper->deleteLater();
    } else {
        connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
        endHelper(helper, how == Stop::late);
    }
    m_helperHasDocument = false;
    m_readBuffer.clear();
    m_readOffset = 0;
}

void PDFRemoteDocument::finish(Pending& pending, std::optional<QByteArray> answer)
{
    if (pending.done)
        pending.done(std::move(answer));
}

void PDFRemoteDocument::send(Pending pending)
{
    pending.request.id = m_nextId++;
    if (pending.request.kind == RequestKind::render)
        pending.request.slot = m_pictures ? int(m_nextSlot++ % pdfworker::pictureSlots) : -1;
    m_helper->write(pdfworker::framed(pdfworker::encode(pending.request)));
    const auto limit = pending.limit;
    if (m_inFlight) {
        // Timed once the helper is on it, when the one before is answered.
        m_sentBehind.push_back(std::move(pending));
    } else {
        m_inFlight = std::move(pending);
        if (m_inFlight->done)
            m_timer.start(limit);
    }
    // Out now, not a turn of the loop later: its time runs from here, and the helper works on it
    // even while the window is held up. Answers read meanwhile are handled as from the loop.
    m_helper->waitForBytesWritten(0);
}

void PDFRemoteDocument::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_pumpScheduled = false;
        pump();
    }, Qt::QueuedConnection);
}

bool PDFRemoteDocument::canSendBehind() const
{
    const auto isPicture = [](const Pending& pending) {
        return pending.request.kind == RequestKind::render && pending.done;
    };
    return m_inFlight && isPicture(*m_inFlight) && m_helperHasDocument && !m_queue.empty()
           && isPicture(m_queue.front()) && !isDropped(m_queue.front().request)
           && 1 + qsizetype(m_sentBehind.size()) < picturesInFlight;
}

void PDFRemoteDocument::sendPicturesBehind()
{
    while (canSendBehind()) {
        Pending behind = std::move(m_queue.front());
        m_queue.pop_front();
        send(std::move(behind));
    }
}

void PDFRemoteDocument::pump()
{
    // A helper that has gone is asked nothing more: its requests are failed or sent again once it is gathered.
    if (m_helper && m_helper->state() == QProcess::NotRunning)
        return;
    if (m_inFlight && !m_holding)
        sendPicturesBehind();
    if (m_holding || m_inFlight)
        return;
    if (!m_openedOnce) {
        // The first open, sent once: its outcome is the document's.
        if (std::exchange(m_firstOpenSent, true))
            return;
        if (!startHelper()) {
            Q_EMIT opened(false);
            return;
        }
        Request request;
        request.kind = RequestKind::open;
        request.bytes = m_bytes;
        // The first page drawn after the open is waited for as a picture of it, behind the open,
        // so a page that stops the helper is the one given up.
        std::optional<Pending> drawn;
        if (m_firstPage.page >= 0) {
            request.firstPage = m_firstPage;
            request.drawnID = m_nextId++;
            Request drawing;
            drawing.id = request.drawnID;
            drawing.kind = RequestKind::render;
            drawing.page = m_firstPage.page;
            drawn = Pending{drawing, [](std::optional<QByteArray>) {}, m_limits.request, true};
        }
        send({request, [this](std::optional<QByteArray> answer) {
                  if (!answer && std::exchange(m_retryOpen, false) && !m_gaveUp) {
                      m_firstOpenSent = false;
                      schedulePump();
                      return;
                  }
                  const auto sizes = answer ? pdfworker::decodeOpen(*answer) : std::nullopt;
                  if (sizes && !sizes->isEmpty()) {
                      m_pageSizes = *sizes;
                      m_openedOnce = true;
                      m_helperHasDocument = true;
                      // Asked with the first picture (so behind it), or soon by themselves.
                      m_sizesWanted = pageCount() > pdfworker::pagesSizedAtOpen;
                      QTimer::singleShot(250, this, &PDFRemoteDocument::askPageSizes);
                      Q_EMIT opened(true);
                  } else {
                      giveUp();
                      Q_EMIT opened(false);
                  }
              },
              m_limits.open});
        if (drawn)
            m_sentBehind.push_back(std::move(*drawn));
        return;
    }
    // Requests for pages broken meanwhile end without going out.
    for (auto* queue : {&m_queue, &m_background})
        for (auto it = queue->begin(); it != queue->end();) {
            if (isDropped(it->request)) {
                Pending dropped = std::move(*it);
                it = queue->erase(it);
                finish(dropped, std::nullopt);
            } else {
                ++it;
            }
        }
    std::deque<Pending>& queue = !m_queue.empty() ? m_queue : m_background;
    if (queue.empty() || m_gaveUp)
        return;
    if (!startHelper())
        return;
    if (!m_helperHasDocument) {
        // A helper started again opens the document again before anything else.
        Request request;
        request.kind = RequestKind::open;
        request.bytes = m_bytes;
        request.page = -1;
        send({request, [this](std::optional<QByteArray> answer) {
                  if (answer && pdfworker::decodeOpen(*answer))
                      m_helperHasDocument = true;
                  else
                      giveUp();
              },
              m_limits.open});
        return;
    }
    Pending next = std::move(queue.front());
    queue.pop_front();
    send(std::move(next));
    sendPicturesBehind();
}

void PDFRemoteDocument::askPageSizes()
{
    if (!std::exchange(m_sizesWanted, false))
        return;
    // After the pictures in view: the first page is drawn before the rest is measured.
    askPageSizesFrom(pdfworker::pagesSizedAtOpen);
}

Request PDFRemoteDocument::pageSizesRequest(int first) const
{
    Request request;
    request.kind = RequestKind::pageSizes;
    request.page = first;
    request.batch = m_limits.sizeBatch;
    request.batch.milliseconds = int(std::max<qint64>(1, std::min<qint64>(request.batch.milliseconds, m_limits.request.count() / 4)));
    return request;
}

void PDFRemoteDocument::askPageSizesFrom(int first)
{
    enqueue({pageSizesRequest(first),
             [this, first](std::optional<QByteArray> answer) {
                 if (takePageSizes(first, answer)) {
                     askPageSizesFrom(first + int(pdfworker::decodeOpen(*answer)->size()));
                 } else if (std::exchange(m_sizesDiffer, false)) {
                     Q_EMIT pageSizesChanged(); // once, when all are in: the column is laid out again once
                 }
             },
             m_limits.request},
            Turn::firstInBackground);
}

bool PDFRemoteDocument::takePageSizes(int first, const std::optional<QByteArray>& answer)
{
    const std::optional<QList<QSizeF>> sizes = answer ? pdfworker::decodeOpen(*answer) : std::nullopt;
    if (!sizes || sizes->isEmpty() || first < 0 || first + sizes->size() > m_pageSizes.size())
        return false; // without them, the later pages keep the size they were given
    for (qsizetype i = 0; i < sizes->size(); ++i)
        if (m_pageSizes.at(first + i) != sizes->at(i)) {
            m_pageSizes[first + i] = sizes->at(i);
            m_sizesDiffer = true;
        }
    return first + sizes->size() < m_pageSizes.size();
}

void PDFRemoteDocument::readAnswers()
{
    if (!m_helper)
        return;
    if (m_readBuffer.isEmpty())
        m_readBuffer = m_helper->readAllStandardOutput(); // a whole tile is not copied again
    else
        m_readBuffer.append(m_helper->readAllStandardOutput());
    for (;;) {
        bool tooLarge = false;
        const std::optional<QByteArray> frame = pdfworker::takeFrame(m_readBuffer, m_readOffset, tooLarge);
        if (tooLarge) {
            failInFlight();
            stopHelper(Stop::late);
            schedulePump();
            return;
        }
        if (!frame)
            break;
        const std::optional<pdfworker::AnswerHead> head = pdfworker::decodeAnswerHead(*frame);
        if (!head || !m_inFlight || head->id != m_inFlight->request.id)
            continue; // the answer to a request that is no longer waited for
        m_timer.stop();
        Pending done = std::move(*m_inFlight);
        m_inFlight.reset();
        if (!head->ok && done.request.kind == RequestKind::open)
            dropDrawnAhead(); // an open that failed draws nothing
        if (done.request.kind == RequestKind::render && done.request.slot >= 0)
            takePicture(done.request, *frame);
        if (!m_sentBehind.empty()) {
            // The helper is on the next picture now.
            m_inFlight = std::move(m_sentBehind.front());
            m_sentBehind.pop_front();
            m_timer.start(m_inFlight->limit);
        }
        if (!done.done) {
            m_immediateAnswer = *frame;
            continue;
        }
        // Answers are handed out from the event loop, never from inside an immediate wait.
        auto shared = std::make_shared<Pending>(std::move(done));
        QMetaObject::invokeMethod(this, [shared, frame = *frame]() mutable { finish(*shared, std::move(frame)); },
                                  Qt::QueuedConnection);
    }
    if (m_readOffset > 0 && m_readOffset == m_readBuffer.size()) {
        m_readBuffer.clear();
        m_readOffset = 0;
    } else if (m_readOffset > (1 << 20)) {
        m_readBuffer.remove(0, m_readOffset);
        m_readOffset = 0;
    }
    if (!m_holding)
        pump();
}

void PDFRemoteDocument::takePicture(const Request& request, const QByteArray& frame)
{
    // Out of its slot now, before anything sent after it could be drawn there.
    const std::optional<pdfworker::SlotImage> shared = pdfworker::decodeSlotImage(frame);
    if (!shared || shared->slot != request.slot || !m_pictures)
        return; // through the pipe, or not drawn
    QImage image(shared->size, QImage::Format_ARGB32_Premultiplied);
    const qsizetype row = qsizetype(shared->size.width()) * 4;
    const uchar* from = m_pictures->slot(shared->slot);
    for (int y = 0; y < shared->size.height(); ++y)
        std::memcpy(image.scanLine(y), from + y * row, size_t(row));
    m_slotPictures.insert(quint32(request.start), std::move(image));
}

void PDFRemoteDocument::helperExited()
{
    // Read what it wrote before it went: its last answer may be there.
    readAnswers();
    // A spare can die before it is asked anything (a crash, the system's memory killer): that
    // says nothing of the file.
    m_retryOpen = std::exchange(m_onSpare, false) && !m_openedOnce;
    if (m_helper) {
        m_helper->disconnect(this);
        m_helper->deleteLater();
        m_helper = nullptr;
        m_pictures = nullptr;
    }
    m_helperHasDocument = false;
    failInFlight();
    if (!m_holding)
        schedulePump();
}

void PDFRemoteDocument::failInFlight()
{
    m_timer.stop();
    // The pictures sent behind it were never begun: they go again, first, to the next helper.
    dropDrawnAhead();
    while (!m_sentBehind.empty()) {
        m_queue.push_front(std::move(m_sentBehind.back()));
        m_sentBehind.pop_back();
    }
    if (!m_inFlight)
        return;
    Pending failed = std::move(*m_inFlight);
    m_inFlight.reset();
    ++m_failures;
    const int page = failed.request.page;
    const bool batch = failed.request.kind == RequestKind::pageSizes || failed.request.kind == RequestKind::pageTexts;
    if (batch) {
        // Which of its pages failed is not known: the reader of the texts asks them one by one.
    } else if (isTextRequest(failed.request.kind) && page >= 0) {
        // Text that takes too long is given up; what is drawn of the page stays.
        m_textlessPages.insert(page);
    } else if (failed.request.kind != RequestKind::open && page >= 0 && !m_brokenPages.contains(page)) {
        m_brokenPages.insert(page);
        QMetaObject::invokeMethod(this, [this, page] { Q_EMIT pageBroken(page); }, Qt::QueuedConnection);
    }
    if (m_failures >= m_limits.failures)
        giveUp();
    if (failed.done) {
        auto shared = std::make_shared<Pending>(std::move(failed));
        QMetaObject::invokeMethod(this, [shared] { finish(*shared, std::nullopt); }, Qt::QueuedConnection);
    }
}

void PDFRemoteDocument::dropDrawnAhead()
{
    std::erase_if(m_sentBehind, [](const Pending& pending) { return pending.drawnAhead; });
}

void PDFRemoteDocument::giveUp()
{
    if (m_gaveUp)
        return;
    m_gaveUp = true;
    stopHelper();
    std::deque<Pending> dropped;
    for (auto* queue : {&m_queue, &m_background})
        while (!queue->empty()) {
            dropped.push_back(std::move(queue->front()));
            queue->pop_front();
        }
    if (m_inFlight)
        dropped.push_back(*std::exchange(m_inFlight, std::nullopt));
    while (!m_sentBehind.empty()) {
        dropped.push_back(std::move(m_sentBehind.front()));
        m_sentBehind.pop_front();
    }
    m_timer.stop();
    auto shared = std::make_shared<std::deque<Pending>>(std::move(dropped));
    QMetaObject::invokeMethod(this, [this, shared] {
        for (Pending& pending : *shared)
            finish(pending, std::nullopt);
        if (!m_openedOnce)
            Q_EMIT opened(false);
    }, Qt::QueuedConnection);
}

bool PDFRemoteDocument::isDropped(const Request& request) const
{
    return m_gaveUp || m_brokenPages.contains(request.page)
           || (isTextRequest(request.kind) && m_textlessPages.contains(request.page));
}

void PDFRemoteDocument::enqueue(Pending pending, Turn turn)
{
    if (isDropped(pending.request) || pending.request.page < 0 || pending.request.page >= pageCount()) {
        auto shared = std::make_shared<Pending>(std::move(pending));
        QMetaObject::invokeMethod(this, [shared] { finish(*shared, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    if (turn == Turn::first) {
        // Ahead of the pictures, behind text asked before it: what was asked last lands last.
        auto at = std::find_if(m_queue.begin(), m_queue.end(),
                               [](const Pending& queued) { return !isTextRequest(queued.request.kind); });
        m_queue.insert(at, std::move(pending));
    }
    else if (turn == Turn::firstInBackground)
        m_background.push_front(std::move(pending));
    else
        (turn == Turn::background ? m_background : m_queue).push_back(std::move(pending));
    schedulePump();
}

quint32 PDFRemoteDocument::render(int page, QSize scaledSize, QRect clip, std::function<void(std::optional<QImage>)> done)
{
    Request request;
    request.kind = RequestKind::render;
    request.page = page;
    request.scaledSize = scaledSize;
    request.clip = clip;
    const quint32 ticket = m_nextId++;
    request.start = int(ticket); // the ticket travels in a field a picture does not use
    askPageSizes();              // behind this picture and those asked with it
    enqueue({request,
             [this, ticket, done = std::move(done)](std::optional<QByteArray> answer) {
                 if (QImage shared = m_slotPictures.take(ticket); answer && !shared.isNull())
                     return done(std::move(shared));
                 done(answer ? pdfworker::decodeImage(*answer) : std::nullopt);
             },
             m_limits.request},
            Turn::inOrder);
    return ticket;
}

bool PDFRemoteDocument::cancel(quint32 ticket)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
        if (it->request.kind == RequestKind::render && quint32(it->request.start) == ticket) {
            m_queue.erase(it);
            return true;
        }
    return false;
}

void PDFRemoteDocument::links(int page, std::function<void(QList<PDFPageLink>)> done)
{
    Request request;
    request.kind = RequestKind::links;
    request.page = page;
    enqueue({request,
             [done = std::move(done)](std::optional<QByteArray> answer) {
                 done(answer ? pdfworker::decodeLinks(*answer).value_or(QList<PDFPageLink>()) : QList<PDFPageLink>());
             },
             m_limits.request},
            Turn::firstInBackground); // after the pictures in view, before the page texts
}

QCoro::Task<std::optional<QByteArray>> PDFRemoteDocument::ask(Request request, Turn turn)
{
    // The request owns the wakeup and the asker only watches it: a request that goes unanswered
    // (the document destroyed with it queued, with the helper, or its answer not yet handed out)
    // takes the wakeup with it, and the asker wakes from the event loop to a failure instead of
    // waiting for good.
    auto wakeup = std::make_shared<async::Wakeup>();
    auto answer = std::make_shared<std::optional<QByteArray>>();
    auto wait = async::signalledOrGone(wakeup.get(), &async::Wakeup::fire);
    const QPointer<PDFRemoteDocument> document(this);
    ++waitingAskersCount();
    enqueue({std::move(request),
             [wakeup = std::move(wakeup), answer](std::optional<QByteArray> got) {
                 *answer = std::move(got);
                 Q_EMIT wakeup->fire();
             },
             m_limits.request},
            turn);
    co_await std::move(wait);
    --waitingAskersCount();
    if (!document)
        co_return std::nullopt; // nothing of the document is touched after it went
    co_return std::move(*answer);
}

QCoro::Task<std::optional<QString>> PDFRemoteDocument::pageText(int page)
{
    Request request;
    request.kind = RequestKind::pageText;
    request.page = page;
    const std::optional<QByteArray> answer = co_await ask(std::move(request), Turn::background);
    co_return answer ? pdfworker::decodeText(*answer) : std::nullopt;
}

QCoro::Task<std::optional<QList<QString>>> PDFRemoteDocument::pageTexts(int first)
{
    Request request;
    request.kind = RequestKind::pageTexts;
    request.page = first;
    request.batch = m_limits.textBatch;
    request.batch.milliseconds = int(std::max<qint64>(1, std::min<qint64>(request.batch.milliseconds, m_limits.request.count() / 4)));
    // Never over a page that failed before: it would fail again and take the batch with it.
    for (const QSet<int>* pages : {&m_textlessPages, &m_brokenPages})
        for (const int page : *pages)
            if (page > first)
                request.batch.pages = std::min(request.batch.pages, page - first);
    QCoro::Task<std::optional<QByteArray>> asking = ask(std::move(request), Turn::background);
    if (!m_holding)
        pump(); // not a turn of the loop later: the window may be busy with the batch before
    const std::optional<QByteArray> answer = co_await std::move(asking);
    std::optional<QList<QString>> texts = answer ? pdfworker::decodeTexts(*answer) : std::nullopt;
    if (texts && (texts->isEmpty() || first + texts->size() > pageCount()))
        texts.reset();
    co_return texts;
}

int PDFRemoteDocument::pageTextBatchesAsked() const
{
    const auto isBatch = [](const Pending& pending) { return pending.request.kind == RequestKind::pageTexts; };
    return int(std::count_if(m_background.cbegin(), m_background.cend(), isBatch)
               + std::count_if(m_queue.cbegin(), m_queue.cend(), isBatch)) + (m_inFlight && isBatch(*m_inFlight) ? 1 : 0);
}

void PDFRemoteDocument::dropPageTextBatches()
{
    std::deque<Pending> dropped;
    for (auto it = m_background.begin(); it != m_background.end();) {
        if (it->request.kind == RequestKind::pageTexts) {
            dropped.push_back(std::move(*it));
            it = m_background.erase(it);
        } else {
            ++it;
        }
    }
    auto shared = std::make_shared<std::deque<Pending>>(std::move(dropped));
    QMetaObject::invokeMethod(this, [shared] {
        for (Pending& pending : *shared)
            finish(pending, std::nullopt);
    }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<pdfworker::FoundText>> PDFRemoteDocument::selectionLater(int page, QPointF from, QPointF to)
{
    Request request;
    request.kind = RequestKind::selection;
    request.page = page;
    request.from = from;
    request.to = to;
    const std::optional<QByteArray> answer = co_await ask(std::move(request), Turn::first);
    co_return answer ? pdfworker::decodeFoundText(*answer) : std::nullopt;
}

QCoro::Task<std::optional<pdfworker::FoundText>> PDFRemoteDocument::selectionAtLater(int page, int start, int length)
{
    Request request;
    request.kind = RequestKind::selectionAt;
    request.page = page;
    request.start = start;
    request.length = length;
    const std::optional<QByteArray> answer = co_await ask(std::move(request), Turn::first);
    co_return answer ? pdfworker::decodeFoundText(*answer) : std::nullopt;
}

QCoro::Task<std::optional<pdfworker::TextExtent>> PDFRemoteDocument::textExtentLater(int page)
{
    Request request;
    request.kind = RequestKind::textExtent;
    request.page = page;
    const std::optional<QByteArray> answer = co_await ask(std::move(request), Turn::first);
    co_return answer ? pdfworker::decodeExtent(*answer) : std::nullopt;
}

std::optional<QByteArray> PDFRemoteDocument::callNow(Request request)
{
    if (request.kind != RequestKind::open && isDropped(request))
        return std::nullopt;
    if (!m_helper || (request.kind != RequestKind::open && !m_helperHasDocument)) {
        schedulePump(); // the helper is started again in the background; this answer is lost
        return std::nullopt;
    }
    m_holding = true;
    // What is in flight may finish within half the limit; past that this answer is given up.
    QDeadlineTimer behind(m_limits.immediate / 2);
    while (m_inFlight && m_helper && !behind.hasExpired())
        m_helper->waitForReadyRead(int(std::max<qint64>(1, behind.remainingTime())));
    std::optional<QByteArray> answer;
    if (!m_inFlight && m_helper) {
        m_immediateAnswer.reset();
        const quint32 id = m_nextId; // the answer may already be in by the time send returns
        send({std::move(request), {}, m_limits.immediate});
        QDeadlineTimer deadline(m_limits.immediate);
        while (!m_immediateAnswer && m_helper && !deadline.hasExpired())
            m_helper->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        if (m_immediateAnswer) {
            answer = std::exchange(m_immediateAnswer, std::nullopt);
        } else if (m_inFlight && m_inFlight->request.id == id) {
            failInFlight();
            stopHelper(Stop::late);
        } else if (!m_helper) {
            failInFlight();
        }
    }
    m_holding = false;
    schedulePump();
    if (answer) {
        const std::optional<pdfworker::AnswerHead> head = pdfworker::decodeAnswerHead(*answer);
        if (!head || !head->ok)
            return std::nullopt;
    }
    return answer;
}

} // namespace tovan
