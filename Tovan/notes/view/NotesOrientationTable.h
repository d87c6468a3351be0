#pragma once

#include "notes/model/NotesOrientationRow.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace tovan {

// The two-column table above a notebook's notes: each row's label beside (or, compact, above) its
// overview or its terms, rows apart by dividers, the whole inside a square 1-point border.
class NotesOrientationTable : public QWidget {
    Q_OBJECT
public:
    NotesOrientationTable(QList<NotesOrientationRow> rows, bool compact, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    const QList<NotesOrientationRow>& rows() const { return m_rows; }
    // The label and the value widget of each row, in order.
    QList<QLabel*> labelViews() const { return m_labels; }
    QList<QWidget*> valueViews() const { return m_values; }
    // The dividers between rows (not those inside a row).
    int rowDividerCount() const { return m_rowDividers; }

    static constexpr int wideLabelWidth = 138;
    static QString joinedTerms(const QStringList& terms) { return terms.join(QStringLiteral(", ")); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<NotesOrientationRow> m_rows;
    bool m_compact;
    QList<QLabel*> m_labels;
    QList<QWidget*> m_values;
    int m_rowDividers = 0;
};

} // namespace tovan
