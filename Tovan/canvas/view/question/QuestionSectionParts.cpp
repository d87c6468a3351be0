/*
 * Builds small parts for question views: fixed accent colours, plain labels, scroll areas without
 * bars, the attachment row and a thin rule. The builder functions return widgets owned by the
 * parent passed in, which deletes them. attachmentStrip() stands on quietScroll() and fixes its
 * own height, while its width is left to the layout around it.
 */
#include "canvas/view/question/QuestionSectionParts.h"

#include "canvas/view/composer/CanvasAttachmentPreview.h"
#include "canvas/view/question/QuestionViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

namespace tovan::questionSection {

QColor gapGreen() { return questionView::rgb(0.10, 0.39, 0.24); }
QColor gapMatte() { return questionView::rgb(0.90, 0.94, 0.91); }
QColor sourceGreen() { return questionView::rgb(0.07, 0.48, 0.23); }
QColor attachmentBlue() { return questionView::rgb(0.20, 0.43, 0.78); }
QColor citationAmber() { return questionView::rgb(0.70, 0.34, 0.08); }

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render text holding HTML tags as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette p = label->palette();
    // QLabel draws plain text in the WindowText role.
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

QScrollArea* quietScroll(QWidget* parent, bool resizesContent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(resizesContent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is a widget with a background flag of its own, so both are switched off.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    return scroll;
}

QScrollArea* attachmentStrip(const QList<CanvasQuestionAttachment>& attachments, int spacing, QWidget* parent)
{
    QScrollArea* scroll = quietScroll(parent);
    scroll->setObjectName(QStringLiteral("attachments"));
    scroll->setAccessibleName(QStringLiteral("Attachments")); // a stop of the keyboard: named
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Grows to the tallest chip: hints of 40, 56 and 48 give 56. An empty list leaves 0, and the
    // strip then takes up no height.
    int height = 0;
    for (const CanvasQuestionAttachment& attachment : attachments) {
        auto* chip = new CanvasAttachmentPreview(attachment, attachmentBlue(), strip);
        chip->setObjectName(attachment.id);
        row->addWidget(chip, 0, Qt::AlignVCenter);
        height = qMax(height, chip->sizeHint().height());
    }
    row->addStretch(1);
    // quietScroll() was called without resizesContent, so the scroll area leaves the strip at its
    // own size, which may be wider than the view.
    strip->adjustSize();
    // The scroll area takes ownership of the strip, which was made without a parent.
    scroll->setWidget(strip);
    strip->setAutoFillBackground(false); // setWidget turns it on
    scroll->setFixedHeight(height);
    return scroll;
}

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    // Only the thickness is fixed; the length comes from the layout.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), questionView::role(SemanticColor::separator, this));
}

} // namespace tovan::questionSection
