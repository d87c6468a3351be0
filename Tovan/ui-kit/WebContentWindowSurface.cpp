/*
 * Carries a window's state and place over a change of its native window. A Keeper, owned by the
 * window and found again by its object name, records both while the window is visible; on
 * WinIdChange it stops recording and asks for them back twice, on the next event loop turn and
 * after settleMs. m_replacing marks that span, and isSettling reports it.
 */
#include "ui-kit/WebContentWindowSurface.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tovan::webContentSurface {

namespace {
namespace webcontentsurface {

const char* const kKeeperName = "webContentWindowStateKeeper";
// How long the window manager's answers about a new native window are not taken as the learner's.
constexpr int settleMs = 400;

class Keeper : public QObject {
public:
    explicit Keeper(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kKeeperName));
        window->installEventFilter(this);
        record();
    }

    bool isReplacing() const { return m_replacing; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::WinIdChange:
            // A window not yet seen visible has nothing recorded, so there is nothing to give
            // back.
            if (m_recorded) {
                m_replacing = true;
                QTimer::singleShot(0, this, [this] { restore(); });
                // The second pass corrects what the window manager changed after the first.
                // Recording resumes only afterwards, so its interim moves and resizes do not
                // overwrite the values to restore.
                QTimer::singleShot(settleMs, this, [this] {
                    restore();
                    m_replacing = false;
                });
            }
            break;
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_replacing)
                record();
            break;
        default: break;
        }
        return false;
    }

private:
    void record()
    {
        // Geometry from before the window is shown is not recorded; a later move, resize or state
        // change of the visible window fills it in.
        if (!m_window->isVisible())
            return;
        m_recorded = true;
        m_state = m_window->windowState();
        m_geometry = m_window->geometry();
    }
    void restore()
    {
        QWindow* handle = m_window->windowHandle();
        if (!handle || !m_window->isVisible())
            return;
        // Only maximised and full screen count here. A window recorded with either gets its state
        // back and no geometry; otherwise its geometry is set, and only if it differs, which
        // avoids a needless resize.
        const Qt::WindowStates wanted = m_state & (Qt::WindowMaximized | Qt::WindowFullScreen);
        if (wanted) {
            if ((handle->windowStates() & wanted) != wanted)
                handle->setWindowStates(m_state);
        } else if (m_window->geometry() != m_geometry) {
            m_window->setGeometry(m_geometry);
        }
    }

    QWidget* m_window;
    bool m_recorded = false;
    bool m_replacing = false;
    Qt::WindowStates m_state;
    QRect m_geometry;
};

} // namespace webcontentsurface
} // namespace

void keepWindowState(QWidget* window)
{
    if (!window || keepsWindowState(window))
        return;
    new webcontentsurface::Keeper(window);
}

namespace {
// Only the keeper carries its name.
const webcontentsurface::Keeper* keeperOf(const QWidget* window)
{
    // The cast is unchecked and rests on the name alone, so no other direct child may use it.
    // Searching direct children only keeps the keeper of a nested window from being found.
    return window ? static_cast<const webcontentsurface::Keeper*>(window->findChild<QObject*>(
                        QLatin1String(webcontentsurface::kKeeperName), Qt::FindDirectChildrenOnly))
                  : nullptr;
}
} // namespace

bool keepsWindowState(const QWidget* window) { return keeperOf(window) != nullptr; }

bool isSettling(const QWidget* window)
{
    const webcontentsurface::Keeper* keeper = keeperOf(window);
    return keeper && keeper->isReplacing();
}

} // namespace tovan::webContentSurface
