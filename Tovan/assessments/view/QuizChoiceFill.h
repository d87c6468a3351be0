#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QTimer;
class QWidget;

namespace tovan {

// The rows of a list of choices in a column: the first screen's worth made at once, the rest a batch
// a turn of the loop (two hundred rows made at once held the window). A row made late is made by the
// same function as an early one, so it comes with the current answer and its action; here it gets its
// place in the Tab order, after the row before it.
class QuizChoiceFill : public QObject {
public:
    // Makes the row of the choice at `position`, a child of `column`, ready to show.
    using MakeRow = std::function<QAbstractButton*(qsizetype position, const QString& choice, QWidget* column)>;

    static constexpr qsizetype kRowsAtOnce = 24;
    static constexpr qsizetype kRowsPerTurn = 16;

    QuizChoiceFill(MakeRow makeRow, QObject* parent);

    // Makes the rows of the first `shown` of `choices` in `column` (laid out by a QVBoxLayout), the
    // first of them now; the rows made before are deleted.
    void fill(QWidget* column, const QStringList& choices, qsizetype shown);
    // Stops, deleting the rows made.
    void clear();
    // True until every row asked for is in.
    bool isFilling() const { return m_next < m_shown; }
    const QList<QAbstractButton*>& rows() const { return m_rows; }
    template <class Row>
    QList<Row*> rowsAs() const
    {
        QList<Row*> rows;
        rows.reserve(m_rows.size());
        for (QAbstractButton* row : m_rows)
            rows.append(static_cast<Row*>(row));
        return rows;
    }

private:
    void addRows(qsizetype count);

    MakeRow m_makeRow;
    QWidget* m_column = nullptr;
    QStringList m_choices;
    qsizetype m_shown = 0;
    qsizetype m_next = 0;
    QList<QAbstractButton*> m_rows;
    QTimer* m_timer;
};

} // namespace tovan
