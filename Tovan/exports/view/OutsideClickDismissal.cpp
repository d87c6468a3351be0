#include "exports/view/OutsideClickDismissal.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tovan {

OutsideClickDismissal::OutsideClickDismissal(QWidget* sheet, std::function<void()> dismiss)
    : QObject(sheet)
    , m_sheet(sheet)
    , m_dismiss(std::move(dismiss))
{
    sheet->installEventFilter(this);
    if (sheet->isVisible())
        watch(true);
}

OutsideClickDismissal::~OutsideClickDismissal()
{
    watch(false);
}

void OutsideClickDismissal::watch(bool on)
{
    if (on == m_watching || !QCoreApplication::instance())
        return;
    m_watching = on;
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool OutsideClickDismissal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet) {
        if (event->type() == QEvent::Show)
            watch(true);
        else if (event->type() == QEvent::Hide)
            watch(false);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || !m_enabled || !m_sheet)
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton)
        return false;
    // A press reaches its window first and then the widget it lands on (and maybe its parents):
    // every delivery of one press carries the same time stamp, and one press is one decision.
    const std::pair<quint64, int> stamp{press->timestamp(), int(press->button())};
    if (m_lastPress == stamp)
        return false;
    bool outside = false;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        outside = widget->window() != m_sheet->window();
    else if (auto* window = qobject_cast<QWindow*>(watched))
        outside = window != m_sheet->window()->windowHandle();
    else
        return false;
    m_lastPress = stamp;
    if (outside && m_dismiss) {
        // A copy: dismissing may replace or destroy what holds the closure.
        const auto dismiss = m_dismiss;
        dismiss();
    }
    return false;
}

} // namespace tovan
