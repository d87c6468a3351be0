/*
 * Runs the life of one detached reader window and holds the reader models it shares with the
 * canvas. setDetached only records the state and notifies; presentWindow then creates the window
 * or swaps its content. The window goes away through reattach, through a close by the learner that
 * ends in windowWillClose, or through reset, and these paths meet in tearDownWindow. The owner and
 * pending notebook ids decide whether an open window survives a change of canvas.
 */
#include "canvas/view/panels/DetachedSourceWindow.h"

#include "canvas/view/panels/DetachedReaderChrome.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace tovan {

DetachedSourceWindow::DetachedSourceWindow(PositionCapture capture, QObject* parent)
    : QObject(parent), m_capture(std::move(capture))
{
}

DetachedSourceWindow::~DetachedSourceWindow()
{
    // The window is created without a parent, so nothing else would delete it, and its close
    // handler captures this object.
    tearDownWindow();
}

void DetachedSourceWindow::setDetached(bool detached)
{
    if (m_isDetached == detached)
        return;
    // Stored before the signal, so a slot that reads isDetached gets the new value.
    m_isDetached = detached;
    Q_EMIT isDetachedChanged();
}

void DetachedSourceWindow::setSourceID(std::optional<QUuid> id)
{
    if (m_sourceID == id)
        return;
    m_sourceID = id;
    Q_EMIT sourceIDChanged();
}

DetachedSourceWindow::ReaderModel DetachedSourceWindow::readerFor(const QUuid& sourceID,
                                                                  const std::function<ReaderModel()>& make)
{
    auto it = m_readers.find(sourceID);
    if (it != m_readers.end() && *it)
        return *it;
    ReaderModel model = make ? make() : nullptr;
    // A null result is not stored, so the next call for this source tries its own make again.
    if (model)
        m_readers.insert(sourceID, model);
    return model;
}

DetachedSourceWindow::ReaderModel DetachedSourceWindow::makeReaderModel(std::unique_ptr<SourceReaderModel> model)
{
    return ReaderModel(model.release(), [](SourceReaderModel* m) {
        if (m)
            m->deleteLater();
    });
}

QWidget* DetachedSourceWindow::window() const
{
    return m_window.data();
}

std::optional<QUuid> DetachedSourceWindow::presentedSourceID() const
{
    if (!m_window || !m_hosting)
        return std::nullopt;
    return m_hosting->contentSourceID();
}

void DetachedSourceWindow::attach(const QUuid& notebookID, std::function<void()> close)
{
    // With owner A and a hand-over pending to B, attaching B keeps the window and readers, while
    // attaching C resets them first.
    if (m_ownerNotebookID && *m_ownerNotebookID != notebookID && m_pendingNotebookID != notebookID)
        reset();
    m_ownerNotebookID = notebookID;
    // The hand-over is complete; left set, it would stop notebookDidClose from resetting when this
    // notebook closes.
    if (m_pendingNotebookID == notebookID)
        m_pendingNotebookID.reset();
    m_onClose = std::move(close);
}

void DetachedSourceWindow::preserveForNotebook(const QUuid& notebookID)
{
    if (m_isDetached)
        m_pendingNotebookID = notebookID;
}

void DetachedSourceWindow::notebookDidClose(const QUuid& notebookID)
{
    // In a hand-over from A to B, A may close before or after B attaches: before, the pending id
    // blocks the reset; after, the owner is already B and no longer matches.
    if (m_ownerNotebookID == notebookID && !m_pendingNotebookID)
        reset();
}

void DetachedSourceWindow::reset()
{
    // Cleared first, so a presentWindow call made during the teardown returns without opening a
    // window.
    setDetached(false);
    tearDownWindow();
    m_readers.clear();
    setSourceID(std::nullopt);
    m_onClose = {};
    m_ownerNotebookID.reset();
    m_pendingNotebookID.reset();
}

QScreen* DetachedSourceWindow::targetScreen() const
{
    if (m_canvasWindow) {
        if (QScreen* screen = m_canvasWindow->screen())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

void DetachedSourceWindow::presentWindow(const QUuid& contentSourceID, const ContentFactory& content,
                                         const QString& title)
{
    if (!m_isDetached)
        return;
    if (m_window) {
        // A window without its root keeps what it shows; only the title follows.
        if (m_hosting && m_hosting->contentSourceID() != contentSourceID)
            m_hosting->setContent(content ? content(m_hosting) : nullptr, contentSourceID);
    } else {
        createWindow(contentSourceID, content);
    }
    if (m_window)
        m_window->setWindowTitle(title);
}

void DetachedSourceWindow::createWindow(const QUuid& contentSourceID, const ContentFactory& content)
{
    QScreen* screen = targetScreen();
    std::optional<QRectF> mainFrame;
    // A hidden main window gives no frame, and the placement then goes by the screen alone.
    if (m_canvasWindow && m_canvasWindow->window()->isVisible())
        mainFrame = QRectF(m_canvasWindow->window()->frameGeometry());
    const DetachedSourceWindowFrame placed = DetachedSourceWindowFrame::forAvailableGeometry(
        screen ? std::optional<QRectF>(QRectF(screen->availableGeometry())) : std::nullopt, mainFrame);

    auto* window = new DetachedReaderWindow();
    // The window must outlive its own close, because tearDownWindow still uses it after calling
    // close().
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (screen)
        window->setScreen(screen);
    window->setMinimumSize(placed.minimumSize.toSize());
    // Wayland places top-level windows itself: only the size is ours to give there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window->resize(placed.frame.size().toSize());
    else
        window->setGeometry(placed.frame.toRect());

    auto* hosting = new DetachedReaderChrome(window, window);
    window->layout()->addWidget(hosting);
    // The factory runs before m_window and m_hosting are set, so window() and presentedSourceID()
    // still report nothing while it builds the first reader.
    hosting->setContent(content ? content(hosting) : nullptr, contentSourceID);
    window->setCloseHandler([this] { windowWillClose(); });
    m_hosting = hosting;
    m_window = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void DetachedSourceWindow::reattach()
{
    // Must come before tearDownWindow, which hides the reader and schedules its deletion; the
    // capture needs the live view.
    captureReaderPositions();
    setDetached(false);
    tearDownWindow();
    if (m_canvasWindow) {
        QWidget* top = m_canvasWindow->window();
        top->raise();
        top->activateWindow();
    }
}

void DetachedSourceWindow::captureReaderPositions()
{
    if (!m_capture)
        return;
    for (const ReaderModel& reader : std::as_const(m_readers)) {
        if (!reader)
            continue;
        PDFReaderSession& session = reader->pdfSession();
        // A session without a view has no live position to read and stays as it is.
        if (session.view)
            m_capture(session);
    }
}

void DetachedSourceWindow::tearDownWindow()
{
    if (DetachedReaderWindow* window = m_window) {
        // Dropped first, so closing it here never reaches windowWillClose and onClose.
        window->setCloseHandler({});
        window->close();
        if (m_hosting)
            m_hosting->setContent(nullptr, std::nullopt);
        // Deleted from the event loop: the close may have come from inside the window.
        window->deleteLater();
    }
    // Cleared now although deletion is deferred, so a presentWindow call before the event loop
    // runs builds a new window instead of reusing the dying one.
    m_hosting = nullptr;
    m_window = nullptr;
}

void DetachedSourceWindow::windowWillClose()
{
    setDetached(false);
    // Moved to a local because the callback may itself call attach, setOnClose or reset, which
    // overwrite the member. It runs last, when the window pointers are already null.
    std::function<void()> close = std::move(m_onClose);
    m_onClose = {};
    tearDownWindow();
    if (close)
        close();
}

void DetachedSourceWindow::bringWindowToFront()
{
    if (m_window) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

} // namespace tovan
