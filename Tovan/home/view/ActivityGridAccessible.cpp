/*
 * Presents the activity grid to assistive technology as a list whose items are its painted days.
 * The factory wraps a grid in a GridFace, which makes a DayFace the first time a day is asked for,
 * registers it with Qt and keeps its id for later requests. Both faces read the days, the geometry
 * and the focused id from the grid on each call, so there is no copy to keep up to date. Focus
 * announcements go through the same face and its children.
 */
#include "home/view/ActivityGridAccessible.h"

#include "home/view/ActivityCalendar.h"
#include "ui-kit/AccessibleFocusNews.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

namespace tovan::activityGridAccessible {

namespace {
namespace activitygridaccessible {

class GridFace;

// One day cell; it has no object of its own, so the grid's face owns it.
class DayFace : public QAccessibleInterface {
public:
    DayFace(ActivityGrid* grid, int dayIndex) : m_grid(grid), m_index(dayIndex) {}

    // The guarded pointer is null once the grid is gone, and methods that use the day's data check
    // this first.
    bool isValid() const override { return m_grid && m_index < m_grid->days().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // A window that has no native handle yet gives null here.
        QWidget* top = m_grid ? m_grid->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return activityCalendar::dayDescription(m_grid->days().at(m_index));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const auto centre = m_grid->cellCentre(m_index);
        if (!centre)
            return {};
        const double side = m_grid->metrics().cellSize;
        // Rebuilds the cell around its centre: a centre of (50, 40) with a side of 12 gives a
        // top-left corner of (44, 34), which is then mapped to the screen.
        const QRectF cell(*centre - QPointF(side / 2, side / 2), QSizeF(side, side));
        return QRect(m_grid->mapToGlobal(cell.topLeft().toPoint()), cell.size().toSize());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        const auto& focused = m_grid->focusedDayID();
        // Selection follows the focused id alone, while the focused state also needs the grid to
        // hold keyboard focus.
        const bool current = focused && *focused == m_grid->days().at(m_index).date;
        s.focused = current && m_grid->hasFocus();
        s.selected = current;
        s.invisible = !m_grid->isVisible();
        return s;
    }

private:
    QPointer<ActivityGrid> m_grid;
    int m_index;
};

class GridFace : public QAccessibleWidget {
public:
    explicit GridFace(ActivityGrid* grid) : QAccessibleWidget(grid, QAccessible::List) {}
    // Day faces have no QObject whose destruction would make Qt drop them, so the grid's face
    // deletes each one it registered.
    ~GridFace() override
    {
        for (QAccessible::Id id : std::as_const(m_days))
            QAccessible::deleteAccessibleInterface(id);
    }
    ActivityGrid* grid() const { return static_cast<ActivityGrid*>(object()); }

    int childCount() const override { return int(grid()->days().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // An index keeps one interface and id for the life of this face, so assistive technology
        // can recognise a day it has met before.
        if (const auto found = m_days.constFind(index); found != m_days.cend())
            return QAccessible::accessibleInterface(*found);
        auto* day = new DayFace(grid(), index);
        // Registration hands the interface to Qt's cache, so it must be released by id, as the
        // destructor does, and not with a plain delete.
        m_days.insert(index, QAccessible::registerAccessibleInterface(day));
        return day;
    }
    // Searches only the faces made so far; a day face that child() never returned gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    // Takes screen coordinates, like DayFace::rect(). Walking the days creates the faces it
    // passes, and a point in a gap between cells finds none.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* day = child(i);
            if (day->rect().contains(x, y))
                return day;
        }
        return nullptr;
    }
    // The focused day is stored by date and has to be searched for. Without keyboard focus on the
    // grid no child is reported.
    QAccessibleInterface* focusChild() const override
    {
        const auto& focused = grid()->focusedDayID();
        if (!grid()->hasFocus() || !focused)
            return nullptr;
        for (int i = 0; i < childCount(); ++i) {
            if (grid()->days().at(i).date == *focused)
                return child(i);
        }
        return nullptr;
    }

private:
    // Maps day index to registered id; mutable because child() is const and fills it on demand.
    mutable QHash<int, QAccessible::Id> m_days;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* grid = qobject_cast<ActivityGrid*>(object))
        return new GridFace(grid);
    return nullptr;
}

} // namespace activitygridaccessible
} // namespace

void install(ActivityGrid* grid)
{
    static const bool installed = [] {
        QAccessible::installFactory(activitygridaccessible::factory);
        return true;
    }();
    Q_UNUSED(installed);
    // A presentation made before the factory was known (while the widget was built) is made again.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
    // Qt caches one interface per object, so one made by another factory would keep being
    // returned. Deleting it by id makes the next query ask the factories again.
    if (face && !dynamic_cast<activitygridaccessible::GridFace*>(face)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(grid);
    }
}

// An index outside the days gives no child, and nothing is announced.
void announceFocusedDay(ActivityGrid* grid, int dayIndex)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(grid);
    if (QAccessibleInterface* day = face ? face->child(dayIndex) : nullptr)
        AccessibleFocusNews::shared().tell(day);
}

} // namespace tovan::activityGridAccessible
