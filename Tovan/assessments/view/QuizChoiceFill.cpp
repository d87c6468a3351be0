#include "assessments/view/QuizChoiceFill.h"

#include <QAbstractButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

QuizChoiceFill::QuizChoiceFill(MakeRow makeRow, QObject* parent)
    : QObject(parent), m_makeRow(std::move(makeRow)), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, [this] {
        addRows(kRowsPerTurn);
        if (!isFilling())
            m_timer->stop();
    });
}

void QuizChoiceFill::fill(QWidget* column, const QStringList& choices, qsizetype shown)
{
    clear();
    m_column = column;
    m_choices = choices;
    m_shown = std::min(shown, choices.size());
    addRows(kRowsAtOnce);
    if (isFilling())
        m_timer->start();
}

void QuizChoiceFill::clear()
{
    m_timer->stop();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_column = nullptr;
    m_choices.clear();
    m_shown = 0;
    m_next = 0;
}

void QuizChoiceFill::addRows(qsizetype count)
{
    auto* column = m_column ? qobject_cast<QVBoxLayout*>(m_column->layout()) : nullptr;
    if (!column)
        return;
    // Each row shown in a visible column would lay the whole screen out again at once; with the
    // column held, the batch is laid out once, on the next turn of the loop, before it is painted.
    const bool onScreen = m_column->isVisible();
    column->setEnabled(!onScreen);
    const qsizetype end = std::min(m_shown, m_next + count);
    for (; m_next < end; ++m_next) {
        QAbstractButton* row = m_makeRow(m_next, m_choices.at(m_next), m_column);
        column->addWidget(row);
        // A row made later would otherwise come last in the window's Tab order, after parts made since.
        if (!m_rows.isEmpty())
            QWidget::setTabOrder(m_rows.constLast(), row);
        m_rows.append(row);
        if (onScreen)
            row->show();
    }
    column->setEnabled(true);
}

} // namespace tovan
