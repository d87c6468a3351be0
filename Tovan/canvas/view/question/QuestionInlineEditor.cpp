/*
 * Edits a question's text in place and hands the results out through three callbacks, for edits,
 * cancel and save. The text lives in one of two places, the field or, when it is too long, the
 * notice that holds it back, so text() asks the notice first and saving goes through text().
 * Ctrl+Return, caught by an event filter, and the Save button both end in saveNow(). The editor
 * does not close itself; what follows Cancel or Save is up to the callbacks.
 */
#include "canvas/view/question/QuestionInlineEditor.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/PointingHandCursor.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovan {

// A zoom that is zero, negative, infinite or NaN falls back to 1, so no size is multiplied by it.
QuestionInlineEditor::QuestionInlineEditor(const QString& text, std::function<void(const QString&)> textChanged,
                                           std::function<void()> cancel, std::function<void(const QString&)> save,
                                           QWidget* parent, double zoom)
    : QWidget(parent), m_cancelAction(std::move(cancel)), m_saveAction(std::move(save)),
      m_zoom(std::isfinite(zoom) && zoom > 0 ? zoom : 1)
{
    // Rounds to whole pixels: at zoom 1.5 a spacing of 7 gives 10.5 and becomes 11.
    const auto z = [this](double points) { return int(std::lround(points * m_zoom)); };
    setObjectName(QStringLiteral("questionEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(z(7));
    auto* field = new LongTextEdit(this);
    m_field = field;
    m_notice = new LongTextNotice(this);
    // Filled before textChanged is connected below, so the starting text is not reported as an
    // edit.
    m_notice->showIn(m_field, text);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFixedHeight(z(72));
    QFont callout = TovanFonts::font(TextStyle::callout);
    // QFont needs a pixel size above zero, so a tiny zoom stops at 1.
    callout.setPixelSize(qMax(1, z(callout.pixelSize())));
    m_field->setFont(callout);
    m_field->setTabChangesFocus(true);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    m_field->setContentsMargins(z(6), z(6), z(6), z(6));
    m_field->document()->setDocumentMargin(6 * m_zoom);
    QPalette p = m_field->palette();
    // With the background fills off and the base transparent, the rounded fill from paintEvent()
    // shows through the field.
    p.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(p);
    m_field->installEventFilter(this);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this, textChanged] {
        // While the text is held back the field shows only its beginning.
        if (textChanged && !m_notice->holdsBack())
            textChanged(m_field->toPlainText());
    });
    // A paste that makes the question too long is kept whole and shown by its beginning.
    field->setLongTextTaker([this, textChanged](const QString& whole) {
        // The textChanged handler above stays silent while the notice holds text back, so the
        // whole text is reported from here.
        m_notice->showIn(m_field, whole);
        m_field->moveCursor(QTextCursor::End);
        if (textChanged)
            textChanged(whole);
    });
    column->addWidget(m_field);
    column->addWidget(m_notice);

    auto* row = new QHBoxLayout;
    row->setSpacing(z(8));
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setDefault(true);
    // Standard buttons in the system design, at the zoom.
    for (QPushButton* button : {cancelButton, saveButton})
        button->setFont(TovanFonts::font(13 * m_zoom, FontWeight::regular));
    applyPointingHandCursor(cancelButton);
    applyPointingHandCursor(saveButton);
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });
    connect(saveButton, &QPushButton::clicked, this, &QuestionInlineEditor::saveNow);
    row->addWidget(cancelButton);
    row->addWidget(saveButton);
    row->addStretch(1);
    column->addLayout(row);
    m_cancel = cancelButton;
    m_save = saveButton;
}

QString QuestionInlineEditor::text() const { return m_notice->holdsBack() ? m_notice->heldText() : m_field->toPlainText(); }

// Takes the button row, its gap and any notice with its own gap off the height. With height 100,
// spacing 7, buttons of 24 and no notice, the field gets 69.
void QuestionInlineEditor::fitHeight(int height)
{
    const int buttons = qMax(m_cancel->sizeHint().height(), m_save->sizeHint().height());
    // isHidden() is about the notice itself, so a hidden parent does not make a shown notice count
    // as absent.
    const int notice = m_notice->isHidden() ? 0 : m_notice->sizeHint().height() + layout()->spacing();
    const int room = height - layout()->spacing() - buttons - notice;
    // At least one line of text stays in view.
    const int oneLine = QFontMetrics(m_field->font()).lineSpacing() + int(std::ceil(2 * m_field->document()->documentMargin()))
                        + m_field->contentsMargins().top() + m_field->contentsMargins().bottom();
    // std::clamp needs oneLine to be no greater than the upper bound. At zoom 1 the margins take
    // 12 + 12 = 24 of the 72, which leaves 48 for the line spacing.
    m_field->setFixedHeight(std::clamp(room, oneLine, int(std::lround(72 * m_zoom))));
}

void QuestionInlineEditor::saveNow()
{
    const QString typed = text();
    if (m_saveAction)
        m_saveAction(typed);
}

bool QuestionInlineEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The bit test also accepts Ctrl together with other modifiers, such as the keypad flag
        // that comes with Key_Enter.
        if (enter && (key->modifiers() & Qt::ControlModifier)) {
            // Holding the keys down saves once; the repeats are still consumed, so they never
            // reach the field.
            if (!key->isAutoRepeat())
                saveNow();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuestionInlineEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Follows the field's current geometry, so the fill shrinks with fitHeight(). It lies behind
    // the field because a parent paints before its children.
    const QColor fill = TovanPalette::withAlphaScaled(questionView::role(SemanticColor::secondaryLabel, this), 0.07);
    painter.fillPath(kit::continuousRoundedRect(QRectF(m_field->geometry()), 7 * m_zoom), fill);
}

} // namespace tovan
