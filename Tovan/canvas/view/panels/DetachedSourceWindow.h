#pragma once

#include "canvas/view/panels/DetachedReaderChrome.h"
#include "canvas/view/panels/DetachedSourceWindowFrame.h"
#include "sources/model/PDFReaderSession.h"
#include "sources/model/SourceReaderModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace tovan {


// The one detached source window of the signed-in root: which source it shows, the reader models
// that the canvas pane and the window share (so a source keeps its place when it moves between
// them), the window itself, and the hand-over of an open window from one notebook's canvas to the
// next. Main thread only. `isDetached` and `sourceID` notify only when they change.
class DetachedSourceWindow : public QObject {
    Q_OBJECT
public:
    using ReaderModel = std::shared_ptr<SourceReaderModel>;
    // Saves the live PDF view's position and selection of a session into it; the reader views
    // know how (the canvas does not see them).
    using PositionCapture = std::function<void(PDFReaderSession&)>;
    // Builds the reader shown in the window, parented to the given widget.
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    explicit DetachedSourceWindow(PositionCapture capture = {}, QObject* parent = nullptr);
    ~DetachedSourceWindow() override;

    bool isDetached() const { return m_isDetached; }
    void setDetached(bool detached);
    const std::optional<QUuid>& sourceID() const { return m_sourceID; }
    void setSourceID(std::optional<QUuid> id);
    const std::function<void()>& onClose() const { return m_onClose; }
    void setOnClose(std::function<void()> close) { m_onClose = std::move(close); }

    // The shared reader models by source.
    const QHash<QUuid, ReaderModel>& readers() const { return m_readers; }
    ReaderModel reader(const QUuid& sourceID) const { return m_readers.value(sourceID); }
    // The source's reader model, made with `make` and kept when there is none yet.
    ReaderModel readerFor(const QUuid& sourceID, const std::function<ReaderModel()>& make);
    // A reader model released from the event loop, since a view may still be inside one of its
    // signals when the controller lets it go.
    static ReaderModel makeReaderModel(std::unique_ptr<SourceReaderModel> model);

    QWidget* window() const;
    DetachedReaderChrome* hosting() const { return m_hosting; }
    QWidget* canvasWindow() const { return m_canvasWindow; }
    void setCanvasWindow(QWidget* window) { m_canvasWindow = window; }
    const std::optional<QUuid>& ownerNotebookID() const { return m_ownerNotebookID; }
    const std::optional<QUuid>& pendingNotebookID() const { return m_pendingNotebookID; }
    // The source whose reader the window shows now; none without a window.
    std::optional<QUuid> presentedSourceID() const;

    // Binds the controller to a notebook's canvas; a different notebook without a hand-over to it
    // resets first.
    void attach(const QUuid& notebookID, std::function<void()> close);
    // Marks an open detached window for hand-over to `notebookID`.
    void preserveForNotebook(const QUuid& notebookID);
    // Releases the controller when its notebook's canvas goes, unless a hand-over is pending.
    void notebookDidClose(const QUuid& notebookID);
    // Closes the window (without `onClose`) and forgets everything.
    void reset();
    // Opens the window while detached, or refreshes it: the content is built again only when it
    // is for another source than the one shown; the title is set on every call.
    void presentWindow(const QUuid& contentSourceID, const ContentFactory& content, const QString& title);
    // Brings the source back into the canvas.
    void reattach();
    void captureReaderPositions();
    // Closes and releases the window without notifying anybody.
    void tearDownWindow();
    // The learner closed the window.
    void windowWillClose();
    // Raises the window and gives it focus, when there is one.
    void bringWindowToFront();

    // The screen the window opens on: the canvas window's, else the primary one.
    QScreen* targetScreen() const;

Q_SIGNALS:
    void isDetachedChanged();
    void sourceIDChanged();

private:
    void createWindow(const QUuid& contentSourceID, const ContentFactory& content);

    bool m_isDetached = false;
    std::optional<QUuid> m_sourceID;
    std::function<void()> m_onClose;
    QHash<QUuid, ReaderModel> m_readers;
    QPointer<DetachedReaderWindow> m_window;
    QPointer<QWidget> m_canvasWindow;
    QPointer<DetachedReaderChrome> m_hosting;
    std::optional<QUuid> m_ownerNotebookID;
    std::optional<QUuid> m_pendingNotebookID;
    PositionCapture m_capture;
};

} // namespace tovan
