#pragma once

#include "ui-kit/TovanPalette.h"

#include <QFont>
#include <QLabel>

namespace tovan {

// A plain-text label in one semantic colour of the scheme it is drawn in, kept right when the
// scheme changes. Backend and learner texts are never read as markup here.
class QuizLabel : public QLabel {
    Q_OBJECT
public:
    QuizLabel(const QString& text, const QFont& font, SemanticColor ink, QWidget* parent = nullptr);

    SemanticColor ink() const { return m_ink; }
    void setInk(SemanticColor ink);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshInk();

    SemanticColor m_ink;
    bool m_refreshing = false;
};

} // namespace tovan
