#pragma once

#include "contracts/notes/NoteEvidence.h"

#include <QAbstractButton>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace tovan {

using OpenNoteQuestion = std::function<void(const QUuid& notebookID, const QUuid& questionID)>;

// How an evidence question's button is shaded: pressed 0.1, hovered 0.06, else nothing, of the
// secondary colour under a 6-point rounded rectangle.
struct NoteEvidenceButtonStyle {
    static constexpr qreal cornerRadius = 6;
    static qreal fillOpacity(bool pressed, bool hovering) { return pressed ? 0.1 : hovering ? 0.06 : 0; }
};

// One supporting question: a green speech bubble and the question text (plain), the whole row
// clickable.
class NoteEvidenceButton : public QAbstractButton {
    Q_OBJECT
public:
    NoteEvidenceButton(NoteEvidenceQuestion question, QWidget* parent = nullptr);
    const NoteEvidenceQuestion& question() const { return m_question; }
    bool isHovering() const { return m_hovering; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRect textRect(int width) const;
    NoteEvidenceQuestion m_question;
    QFont m_font;
    bool m_hovering = false;
};

// "FROM YOUR CANVAS" and the block's supporting questions; a click reports the notebook and the
// question and nothing else.
class NoteEvidenceView : public QWidget {
    Q_OBJECT
public:
    NoteEvidenceView(QList<NoteEvidenceQuestion> questions, QUuid canvasID, OpenNoteQuestion openQuestion,
                     QWidget* parent = nullptr);
    QList<NoteEvidenceButton*> buttons() const { return m_buttons; }

    static const QString heading; // "FROM YOUR CANVAS"

private:
    QList<NoteEvidenceButton*> m_buttons;
};

} // namespace tovan
