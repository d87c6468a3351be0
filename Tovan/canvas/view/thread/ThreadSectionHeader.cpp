/*
 * Shows a title as a label in tracked monospaced capitals, coloured for the parent it sits in.
 */
#include "canvas/view/thread/ThreadSectionHeader.h"

#include "canvas/view/question/QuestionViewSupport.h"

#include <QEvent>

namespace tovan {

ThreadSectionHeader::ThreadSectionHeader(const QString& title, QWidget* parent)
    : QLabel(parent), m_title(title)
{
    setTextFormat(Qt::PlainText);
    // Only the shown text is in capitals; title() returns the spelling passed in.
    setText(title.toUpper());
    setFont(questionView::tracked(questionView::font(10, FontWeight::semibold, FontDesign::monospaced), 1.25));
    applyLook();
}

void ThreadSectionHeader::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The colour is resolved against the parent, so a new parent needs it again.
    if (event->type() == QEvent::ParentChange)
        applyLook();
}

void ThreadSectionHeader::applyLook()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, questionView::role(SemanticColor::secondaryLabel, parentWidget()));
    setPalette(p);
}

} // namespace tovan
