/*
 * Draws a label's text in a semantic colour by writing that colour into its own palette, again
 * whenever the palette changes or setInk picks another.
 */
#include "assessments/view/QuizLabel.h"

#include "assessments/view/QuizColors.h"

#include <QEvent>

namespace tovan {

QuizLabel::QuizLabel(const QString& text, const QFont& font, SemanticColor ink, QWidget* parent)
    : QLabel(parent), m_ink(ink)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    refreshInk();
}

void QuizLabel::setInk(SemanticColor ink)
{
    m_ink = ink;
    refreshInk();
}

void QuizLabel::refreshInk()
{
    // setPalette sends a PaletteChange into changeEvent; this flag keeps it from calling
    // refreshInk without end.
    m_refreshing = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, quizLook::role(m_ink, this));
    setPalette(p);
    m_refreshing = false;
}

void QuizLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (!m_refreshing && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        refreshInk();
}

} // namespace tovan
