#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace tovan::questionSection {

// The accents of a question's context, shared by the opened card and the thread panel.
QColor gapGreen();
QColor gapMatte();
QColor sourceGreen();
QColor attachmentBlue();
QColor citationAmber();

// A wrapping label of plain text (never markup) in `font` and `color`.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A scroll view without indicators or frame, its background left to what lies under it; with
// `resizesContent` its content takes the view's width.
QScrollArea* quietScroll(QWidget* parent, bool resizesContent = false);

// The question's attachments in order, one preview per attachment whatever its type, in a row
// with `spacing` that scrolls sideways without indicators, as tall as its tallest preview.
QScrollArea* attachmentStrip(const QList<CanvasQuestionAttachment>& attachments, int spacing, QWidget* parent);

// A 1-point rule in the separator colour, across or down.
class Divider : public QWidget {
public:
    Divider(Qt::Orientation orientation, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovan::questionSection
