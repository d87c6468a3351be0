#pragma once

#include "contracts/assessments/QuizSessionItem.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace tovan {

class FlowLayout;
class QuizCitationView;

// The "Source trail" of one quiz item: a disclosure group whose content is the item's citation
// chips in wrapping lines (8 apart, 10 below the header). With no citations it shows nothing at
// all, not even its header. Open or closed is the view's own state, given by its creator.
class QuizSourceTrailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;
    static constexpr int kContentTop = 10;

    explicit QuizSourceTrailView(QList<QuizCitation> citations, bool expanded = false, QWidget* parent = nullptr);

    const QList<QuizCitation>& citations() const { return m_citations; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Null for an empty trail.
    QAbstractButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    QList<QuizCitationView*> chips() const { return m_chips; }

signals:
    void expandedChanged(bool expanded);

private:
    QList<QuizCitation> m_citations;
    bool m_expanded = false;
    QAbstractButton* m_header = nullptr;
    QWidget* m_content = nullptr;
    QList<QuizCitationView*> m_chips;
};

} // namespace tovan
