#pragma once

#include <QList>
#include <QWidget>

namespace tovan {

// Where keyboard focus stood among a list's rows before they are rebuilt (a row deleted, a new
// snapshot): which row, which of its focusable controls, and whether it showed the ring. After the
// rebuild focus goes to the same control of the row now at that place, or of the last row, so a
// keyboard user who deleted a row goes on from the next one instead of from nowhere.
struct RowFocusPlace {
    int row = -1;
    int control = -1;
    bool ring = false;

    bool isEmpty() const { return row < 0; }

    // Reads the place from the rows' window, whose focus it is even while a sheet over it is active.
    static RowFocusPlace find(const QList<QWidget*>& rows);
    // Gives that control of the row now at the place focus, once the new rows show; with no row
    // left, `whenNoneLeft` (the list's empty state's action), so focus is never left nowhere.
    void restore(const QList<QWidget*>& rows, QWidget* whenNoneLeft = nullptr) const;
    // The same at once, for rows already shown and laid out: focus is in place before a window that
    // is coming back (a sheet over it closing) hands it anywhere else.
    void restoreNow(const QList<QWidget*>& rows) const;

    template <typename Row> static QList<QWidget*> widgets(const QList<Row*>& rows)
    {
        return QList<QWidget*>(rows.cbegin(), rows.cend());
    }

    // The controls of `row` that Tab stops on, in focus order.
    static QList<QWidget*> controlsOf(const QWidget* row);

private:
    void restoreIn(QWidget* row) const;
    void give(QWidget* target) const;
};

} // namespace tovan
