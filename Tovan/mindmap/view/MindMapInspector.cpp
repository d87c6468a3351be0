/*
 * Builds a scrolling card with a bar of actions below it, then refills the same widgets for each
 * concept. setInputs stores the inputs and calls fill, which writes the texts, the visibility and
 * the events kept in m_listed. Click handlers read m_inputs and m_listed when clicked, so they
 * need no reconnecting. build must come first, since recolour and fill use the widgets it makes.
 * Labels hold their colour in their own palette and are given it again after a scheme change,
 * while the painted parts read the palette as they draw.
 */
#include "mindmap/view/MindMapInspector.h"

#include "foundation/LocaleDates.h"
#include "mindmap/model/MindMapInspectorContent.h"
#include "mindmap/model/MindMapNodeMark.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapNodeMarkPainter.h"
#include "ui-kit/CachedPicture.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WrappedTextLines.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tovan {

namespace {

// Plain format keeps markup in a title or reason from being read as rich text. The colour is
// copied into the label's palette, so a label made here shows the old scheme until setColour is
// called on it again.
QLabel* textLabel(const QString& value, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

QLabel* caption(const QString& value, QWidget* parent)
{
    QFont font = TovanFonts::font(8.5, FontWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return textLabel(value, font, TovanPalette::secondaryLabel(), parent, false);
}

QLabel* body(const QString& value, QWidget* parent)
{
    return textLabel(value, TovanFonts::font(13), TovanPalette::secondaryLabel(), parent);
}

void setColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    // Given no colour group, setColor writes the active, inactive and disabled colours alike, so
    // the labels inside a disabled evidence row are not greyed.
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// Plain text in at most `lines` lines, the last one ending in "…" when text remains, where a plain
// label would cut it off at its edge. text() keeps the whole text it was given (the concept title is
// given as mindMapNode::shownTitle, its first 1,000 characters).
class LimitedLabel final : public QLabel {
public:
    LimitedLabel(int lines, const QFont& font, const QColor& colour, QWidget* parent) : QLabel(parent), m_lines(lines)
    {
        setTextFormat(Qt::PlainText);
        setFont(font);
        setColour(this, colour);
    }
    // A layout asks for the height at a given width only when this is true. A two-line title can
    // so take one line or two as its width changes, while a single-line label keeps one height.
    bool hasHeightForWidth() const override { return m_lines > 1; }
    int heightForWidth(int width) const override
    {
        // Counts the lines after the limit is applied: a title that would need four lines at this
        // width, with m_lines at 2, asks for two line heights.
        return int(shown(width).size()) * lineHeight();
    }
    QSize sizeHint() const override
    {
        // The preferred width is the whole text on one line. For a multi-line label the height is
        // worked out from the current width, so the hint changes as the label is resized.
        return {fontMetrics().horizontalAdvance(text()), m_lines > 1 ? heightForWidth(width()) : lineHeight()};
    }
    // Zero width lets the layout narrow the label below its text, which is then wrapped or cut
    // short instead of widening the card.
    QSize minimumSizeHint() const override { return {0, lineHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        const QFontMetricsF metrics(font());
        // drawText takes a baseline, so the first line starts one ascent below the top; later
        // lines step by the same spacing that heightForWidth counts with.
        double y = area.top() + metrics.ascent();
        for (const QString& line : shown(area.width())) {
            painter.drawText(QPointF(area.left(), y), line);
            y += lineHeight();
        }
    }

private:
    // Measuring and painting both come through here, so the height asked for matches the lines
    // drawn as long as the label has no margins of its own.
    QStringList shown(int width) const { return kit::wrappedTextLines(text(), font(), width, m_lines); }
    int lineHeight() const { return fontMetrics().lineSpacing(); }

    int m_lines;
};

// A painted glyph: the state mark or a symbol.
class Glyph final : public QWidget {
public:
    // The callback runs at each paint, so whatever it points to must outlive the glyph, and a
    // change in what it reads shows only after a repaint.
    Glyph(std::function<void(QPainter&, QRectF)> paint, QSize size, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, QRectF)> m_paint;
};

// An action of the bar: prominent ones fill with the label colour, plain ones are outlined.
class ActionButton final : public QAbstractButton {
public:
    explicit ActionButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(TovanFonts::font(13, FontWeight::medium));
        applyPointingHandCursor(this);
    }
    // The property is written before the early return, so it exists even after a first call with
    // false, which matches the starting value of m_prominent and needs no repaint.
    void setProminent(bool prominent)
    {
        setProperty("prominent", prominent);
        if (m_prominent == prominent)
            return;
        m_prominent = prominent;
        update();
    }
    QSize sizeHint() const override { return {120, 38}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point in on each side, so the one-point outline, centred on the path, stays
        // wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = kit::continuousRoundedRect(box, 11);
        if (m_prominent) {
            painter.fillPath(shape, TovanPalette::label());
            painter.setPen(TovanPalette::textBackground());
        } else {
            painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.22), 1));
            painter.drawPath(shape);
            painter.setPen(TovanPalette::label());
        }
        // Set after the box is drawn, so pressing fades the label and leaves the box as it is.
        if (isDown())
            painter.setOpacity(0.8);
        // A label wider than its half of the bar takes a second line, then ends in "…", rather than
        // running past the box.
        const QStringList lines = kit::wrappedTextLines(text(), font(), std::max(0, width() - 2 * textInset), 2);
        const int lineHeight = fontMetrics().lineSpacing();
        // Centres the block of lines. In a 38-point button with 16-point lines, one line starts at
        // 11 and two start at 3.
        const int top = (height() - lineHeight * int(lines.size())) / 2;
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QRect(0, top + int(i) * lineHeight, width(), lineHeight), Qt::AlignCenter, lines[i]);
    }

private:
    static constexpr int textInset = 4;
    bool m_prominent = false;
};

// One evidence row's button: its tile, title and meta line, and the arrow when it opens something.
class EvidenceRow final : public QAbstractButton {
public:
    explicit EvidenceRow(QWidget* parent) : QAbstractButton(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        // The 38 points on the left leave room for the 28-point tile, which paintEvent draws
        // outside the layout, plus a 10-point gap.
        row->setContentsMargins(38, 0, 0, 0);
        row->setSpacing(0);
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        m_title = new LimitedLabel(2, TovanFonts::font(13.5, FontWeight::medium, FontDesign::serif),
                                   TovanPalette::label(), this);
        // Mouse events pass through the labels to the row, so a press on the text lands on the
        // button itself.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_title);
        // Wrapped: on one line it held the card wider than a small window's card, whose right
        // side was then cut off.
        m_meta = textLabel(QString(), TovanFonts::font(9, FontWeight::regular, FontDesign::monospaced),
                           TovanPalette::tertiaryLabel(), this);
        m_meta->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(m_meta);
        row->addLayout(column, 1);
    }
    void setContent(const QString& symbol, const QString& title, const QString& meta, bool openable)
    {
        m_symbol = symbol;
        m_openable = openable;
        // A row with nothing to open is disabled, so it takes neither clicks nor keyboard focus
        // and does not emit clicked for them.
        setEnabled(openable);
        // The arrow covers the points from width - 11 to width - 1; a right margin of 20 keeps the
        // text 9 points clear of it.
        layout()->setContentsMargins(38, 0, openable ? 20 : 0, 0);
        m_title->setText(title);
        m_meta->setText(meta);
        // This text is not painted, since paintEvent draws only the tile and symbols; it gives the
        // button a name for accessibility.
        setText(title);
        update();
    }
    void recolour()
    {
        setColour(m_title, TovanPalette::label());
        setColour(m_meta, TovanPalette::tertiaryLabel());
    }
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(100, 36)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With its one-point outline the tile covers 0 to 28, and the 12-point symbol placed at 8
        // is centred in it: 8 + 12 + 8 = 28.
        const QRectF tile(0.5, 0.5, 27, 27);
        const QPainterPath shape = kit::continuousRoundedRect(tile, 8);
        painter.fillPath(shape, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.055));
        painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.12), 1));
        painter.drawPath(shape);
        TovanSymbols::paint(&painter, QRectF(8, 8, 12, 12), m_symbol, TovanPalette::secondaryLabel());
        if (m_openable)
            TovanSymbols::paint(&painter, QRectF(width() - 11, 4, 10, 10), QStringLiteral("arrow.up.right"),
                                TovanPalette::tertiaryLabel());
    }

private:
    QLabel* m_title = nullptr;
    QLabel* m_meta = nullptr;
    QString m_symbol;
    bool m_openable = false;
};

QToolButton* symbolButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Reached by Tab; a click leaves focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // recolour reads this name back to make the icon anew, since an icon keeps the colour it was
    // made with.
    button->setProperty("symbol", symbol);
    button->setIcon(TovanSymbols::icon(symbol, TovanPalette::secondaryLabel()));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// A one-point separator line across its width.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // Reads the colour at paint time, so recolour does not have to reach the rules.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::separator()); }
};

} // namespace

MindMapInspector::MindMapInspector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mindMapInspector"));
    setAttribute(Qt::WA_NoSystemBackground);
    build();
    // Both steps are needed: recolour sets the colours that are the same for all concepts, and
    // fill sets the state label's colour, which depends on the inputs. A scheme change therefore
    // also scrolls the card back to its top, as any fill does. With this as the context object,
    // the connection ends with the card.
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        recolour();
        fill();
    });
    recolour();
    // Filling once with default inputs hides the gap parts, the focus button and the parent line
    // before setInputs is first called.
    fill();
}

void MindMapInspector::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Tab goes to the card's controls, which the area scrolls into view; the area is no stop itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // There is no sideways scrolling: the resizable content follows the viewport's width, so texts
    // have to wrap or be cut short to fit.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Named, so the rule leaves the scroll bar to the application's style.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#mindMapInspectorContent { background: transparent; }"));
    column->addWidget(m_scroll, 1);
    column->addWidget(new Rule(this));
    m_actionBar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(20, 13, 20, 13);
    bar->setSpacing(10);
    column->addWidget(m_actionBar);

    // Made without a parent; setWidget near the end of build hands it to the scroll area, which
    // then owns it.
    m_content = new QWidget;
    // The style sheet above matches this name. QScrollArea::setWidget switches the content's own
    // background fill on, so without the transparent rule the card's painted shape would be
    // covered.
    m_content->setObjectName(QStringLiteral("mindMapInspectorContent"));
    m_content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(0);
    // Each caption joins m_captions so that recolour reaches it. Code that sets a text or a place
    // through m_captions.last() must do so before the next caption is added.
    const auto addCaption = [this](QWidget* parent) {
        QLabel* label = caption(QString(), parent);
        m_captions.append(label);
        return label;
    };

    auto* header = new QHBoxLayout;
    m_headerCaption = addCaption(m_content);
    header->addWidget(m_headerCaption);
    header->addStretch(1);
    m_focus = symbolButton(QStringLiteral("scope"), QStringLiteral("Focus on this branch"), m_content);
    applyPointingHandCursor(m_focus);
    connect(m_focus, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.focusBranch)
            m_inputs.focusBranch();
    });
    header->addWidget(m_focus);
    stack->addLayout(header);
    stack->addSpacing(6);
    m_title = new LimitedLabel(2, TovanFonts::font(23, FontWeight::medium, FontDesign::serif), TovanPalette::label(),
                               m_content);
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    stack->addWidget(m_title);
    stack->addSpacing(8);

    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(7);
    // Reads the state from m_inputs at paint time and keeps no copy, so fill has to call update()
    // on it when the inputs change.
    m_stateMark = new Glyph(
        [this](QPainter& p, QRectF r) {
            const mindMapInspector::StatePresentation state = mindMapInspector::statePresentation(m_inputs.projection.state);
            MindMapNodeMark mark;
            mark.kind = state.markKind;
            mark.color = state.color;
            mark.size = 8;
            paintMindMapNodeMark(p, r, mark);
        },
        QSize(12, 12), m_content);
    stateRow->addWidget(m_stateMark);
    m_stateLabel = textLabel(QString(), TovanFonts::font(11.5, FontWeight::semibold), TovanPalette::label(), m_content,
                             false);
    stateRow->addWidget(m_stateLabel);
    m_gapGlyph = new Glyph(
        [](QPainter& p, QRectF r) {
            TovanSymbols::paint(&p, r, QStringLiteral("exclamationmark.triangle"), mindMapColours::learningGap());
        },
        QSize(11, 11), m_content);
    stateRow->addWidget(m_gapGlyph);
    m_gapMarker = textLabel(QStringLiteral("Learning gap"), TovanFonts::font(11.5, FontWeight::semibold),
                            mindMapColours::learningGap(), m_content, false);
    stateRow->addWidget(m_gapMarker);
    m_parentLabel = new LimitedLabel(1, TovanFonts::font(11.5), TovanPalette::tertiaryLabel(), m_content);
    // Ignored takes the text's width out of the row's preferred size, so a long parent title gets
    // what is left beside the state and gap labels and ends in "…" instead of widening the card.
    m_parentLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stateRow->addWidget(m_parentLabel, 1);
    // Takes the rest of the row when there is no parent to show.
    stateRow->addStretch(0);
    stack->addLayout(stateRow);
    stack->addSpacing(11);
    m_description = textLabel(QString(), TovanFonts::font(13.5), TovanPalette::secondaryLabel(), m_content);
    stack->addWidget(m_description);
    stack->addSpacing(16);
    stack->addWidget(new Rule(m_content));
    stack->addSpacing(16);
    addCaption(m_content)->setText(QStringLiteral("WHY THIS STATUS"));
    stack->addWidget(m_captions.last());
    stack->addSpacing(8);
    m_reason = body(QString(), m_content);
    stack->addWidget(m_reason);

    // The space above this section is a margin of the section itself, so hiding the widget removes
    // the space as well; spacing added to the outer column would stay behind. m_stepSection is
    // built the same way.
    m_gapSection = new QWidget(m_content);
    auto* gapColumn = new QVBoxLayout(m_gapSection);
    gapColumn->setContentsMargins(0, 17, 0, 0);
    gapColumn->setSpacing(0);
    gapColumn->addWidget(addCaption(m_gapSection));
    m_captions.last()->setText(QStringLiteral("WHY TOVAN FLAGGED A GAP"));
    gapColumn->addSpacing(8);
    m_gapReason = body(QString(), m_gapSection);
    gapColumn->addWidget(m_gapReason);
    stack->addWidget(m_gapSection);

    stack->addSpacing(17);
    m_evidenceCaption = addCaption(m_content);
    stack->addWidget(m_evidenceCaption);
    stack->addSpacing(8);
    m_noEvidence = textLabel(QStringLiteral("No learning evidence yet."), TovanFonts::font(12),
                             TovanPalette::tertiaryLabel(), m_content);
    stack->addWidget(m_noEvidence);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(5);
    for (int i = 0; i < maximumEvidenceRows; ++i) {
        EvidenceLine line;
        line.line = new QWidget(m_content);
        auto* lineLayout = new QHBoxLayout(line.line);
        lineLayout->setContentsMargins(0, 4, 0, 4);
        lineLayout->setSpacing(10);
        line.row = new EvidenceRow(line.line);
        // Each handler keeps the row number, not an event, and looks the event up when clicked.
        // The check against m_listed.size() covers a row beyond the current list, and an unset
        // callback makes the click do nothing.
        connect(line.row, &QAbstractButton::clicked, this, [this, i] {
            if (i < m_listed.size() && m_inputs.openEvidence)
                m_inputs.openEvidence(m_listed[i]);
        });
        lineLayout->addWidget(line.row, 1);
        line.source = symbolButton(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Open source evidence"),
                                   line.line);
        connect(line.source, &QAbstractButton::clicked, this, [this, i] {
            if (i < m_listed.size() && m_inputs.openSource)
                m_inputs.openSource(m_listed[i]);
        });
        // Aligned to the top, so the button stays level with the row's tile when the title or meta
        // line wraps.
        lineLayout->addWidget(line.source, 0, Qt::AlignTop);
        rows->addWidget(line.line);
        m_lines.append(line);
    }
    stack->addLayout(rows);

    m_stepSection = new QWidget(m_content);
    auto* stepColumn = new QVBoxLayout(m_stepSection);
    stepColumn->setContentsMargins(0, 17, 0, 0);
    stepColumn->setSpacing(0);
    stepColumn->addWidget(addCaption(m_stepSection));
    m_captions.last()->setText(QStringLiteral("SUGGESTED NEXT STEP"));
    stepColumn->addSpacing(7);
    m_step = textLabel(QString(), TovanFonts::font(14.5, FontWeight::medium, FontDesign::serif), TovanPalette::label(),
                       m_stepSection);
    stepColumn->addWidget(m_step);
    stack->addWidget(m_stepSection);
    // Takes up spare height, so with little content the sections stay together at the top instead
    // of being spread apart.
    stack->addStretch(1);
    m_scroll->setWidget(m_content);

    auto* gapButton = new ActionButton(m_actionBar);
    connect(gapButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.gap && m_inputs.exploreGap) {
            // The handler gets a copy, so the gap it works on stays valid even if it calls
            // setInputs, which replaces m_inputs.
            const CanvasLearningGap gap = *m_inputs.gap;
            m_inputs.exploreGap(gap);
        }
    });
    // Both buttons have a stretch of 1 and share the bar evenly; when fill hides this one, the
    // other takes the full width.
    bar->addWidget(gapButton, 1);
    m_gapButton = gapButton;
    auto* askButton = new ActionButton(m_actionBar);
    connect(askButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.ask)
            m_inputs.ask();
    });
    bar->addWidget(askButton, 1);
    m_askButton = askButton;
}

// Covers the labels whose colour does not depend on the inputs; m_stateLabel is left to fill,
// because its colour comes from the learning state. A new label with a fixed colour has to be
// added here or to m_captions, or it keeps the old scheme's colour.
void MindMapInspector::recolour()
{
    for (QLabel* label : std::as_const(m_captions))
        setColour(label, TovanPalette::secondaryLabel());
    setColour(m_title, TovanPalette::label());
    setColour(m_gapMarker, mindMapColours::learningGap());
    setColour(m_parentLabel, TovanPalette::tertiaryLabel());
    setColour(m_description, TovanPalette::secondaryLabel());
    setColour(m_reason, TovanPalette::secondaryLabel());
    setColour(m_gapReason, TovanPalette::secondaryLabel());
    setColour(m_noEvidence, TovanPalette::tertiaryLabel());
    setColour(m_step, TovanPalette::label());
    for (const EvidenceLine& line : std::as_const(m_lines)) {
        // The header knows this row only as a QAbstractButton. build puts nothing but an
        // EvidenceRow there, which is what makes the unchecked cast valid.
        static_cast<EvidenceRow*>(line.row)->recolour();
        line.source->setIcon(TovanSymbols::icon(line.source->property("symbol").toString(), TovanPalette::secondaryLabel()));
    }
    m_focus->setIcon(TovanSymbols::icon(QStringLiteral("scope"), TovanPalette::secondaryLabel()));
}

// The old inputs are replaced whole, callbacks included, so a callback left out of the new ones is
// unset rather than carried over. Nothing is compared: a call with the same concept also refills
// the card and scrolls it to the top.
void MindMapInspector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    fill();
}

// Sets optional parts in both directions, shown or hidden, filled or emptied. A part handled only
// when its value is present would keep the previous concept's text, as the widgets are reused.
void MindMapInspector::fill()
{
    using namespace mindMapInspector;
    const Inputs& in = m_inputs;
    const StatePresentation state = statePresentation(in.projection.state);
    const bool gap = in.gap.has_value();

    m_headerCaption->setText(headerCaption(in.topic));
    m_focus->setVisible(in.canFocusBranch);
    // The tooltip is the same for all concepts; the accessible name tells which branch is meant.
    m_focus->setAccessibleName(QStringLiteral("Focus on ") + mindMapNode::shownTitle(in.topic.title)
                               + QStringLiteral(" branch"));
    m_title->setText(mindMapNode::shownTitle(in.topic.title));
    m_stateMark->update();
    m_stateLabel->setText(state.label);
    setColour(m_stateLabel, state.color);
    m_gapGlyph->setVisible(gap);
    m_gapMarker->setVisible(gap);
    m_parentLabel->setVisible(in.parentTitle.has_value());
    m_parentLabel->setText(in.parentTitle ? QStringLiteral("· under ") + mindMapNode::shownTitle(*in.parentTitle) : QString());
    m_description->setText(description(in.topic));
    m_reason->setText(state.reason);
    m_gapSection->setVisible(gap);
    m_gapReason->setText(gap ? in.gap->reason : QString());

    // Stored before the rows are filled, because row i, its click handlers and evidenceRows all go
    // by position in this list.
    m_listed = listedEvents(in.projection);
    m_evidenceCaption->setText(evidenceCaption(m_listed.size()));
    m_noEvidence->setVisible(m_listed.isEmpty());
    const QHash<QUuid, CanvasQuestion> byID = questionsByID(in.questions);
    // Goes over the fixed rows, not the events. With two events, rows 0 and 1 are filled and rows
    // 2 to 4 are hidden; a hidden row keeps its old text until it is used again. An event past the
    // fifth would get no row.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const EvidenceLine& line = m_lines[i];
        const bool listed = i < m_listed.size();
        line.line->setVisible(listed);
        if (!listed)
            continue;
        const CanvasPrincipleEvent& event = m_listed[i];
        // May be empty. The title and the choice to open the row are then worked out from the
        // event without a question, and the source button is hidden.
        const std::optional<CanvasQuestion> question = evidenceQuestion(event, byID);
        const QString meta = evidenceLabel(event.eventType) + QStringLiteral(" · ")
                             + formatDateSkeleton(event.occurredAt, QStringLiteral("yMMMd"));
        static_cast<EvidenceRow*>(line.row)->setContent(evidenceSymbol(event), evidenceTitle(event, question), meta,
                                                        canOpenEvidence(event, question));
        // Needs both a question and a source on it. Whether the row itself opens is decided
        // separately, by canOpenEvidence.
        line.source->setVisible(question && question->sourceId);
    }
    m_stepSection->setVisible(gap);
    m_step->setText(gap ? suggestedNextStep(*in.gap) : QString());

    m_gapButton->setVisible(gap);
    m_gapButton->setText(gapButtonText(in.exploreAsFollowup));
    static_cast<ActionButton*>(m_gapButton)->setProminent(true);
    m_askButton->setText(askButtonText(in.askAsFollowup));
    // The gap button is prominent whenever it is shown, while this one depends on whether a gap is
    // present, so it is set again at each fill.
    static_cast<ActionButton*>(m_askButton)->setProminent(askButtonIsProminent(gap));
    // The area refits its content at once: a title that takes another line, or a section that comes
    // or goes, leaves the content at its old height while the area's own size stays, and the rows
    // below the title were squeezed over it.
    m_scroll->setWidgetResizable(true);
    // A new concept starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
    update();
}

QAbstractButton* MindMapInspector::focusButton() const
{
    // Goes by the inputs rather than by widget visibility, so the answer is the same while the
    // card is not on screen.
    return m_inputs.canFocusBranch ? m_focus : nullptr;
}

QAbstractButton* MindMapInspector::gapButton() const
{
    return m_inputs.gap ? m_gapButton : nullptr;
}

QAbstractButton* MindMapInspector::askButton() const
{
    return m_askButton;
}

QList<QAbstractButton*> MindMapInspector::evidenceRows() const
{
    QList<QAbstractButton*> out;
    // Bounded by both lists: three events give three rows, and a list longer than the five lines
    // would stop at five. Rows that cannot be opened are included too, though disabled.
    for (qsizetype i = 0; i < m_lines.size() && i < m_listed.size(); ++i)
        out.append(m_lines[i].row);
    return out;
}

QList<QAbstractButton*> MindMapInspector::sourceButtons() const
{
    QList<QAbstractButton*> out;
    for (qsizetype i = 0; i < m_lines.size() && i < m_listed.size(); ++i) {
        // isHidden() tells whether fill hid this button itself; isVisible() would be false for all
        // of them while the card is not on screen.
        if (!m_lines[i].source->isHidden())
            out.append(m_lines[i].source);
    }
    return out;
}

QStringList MindMapInspector::texts() const
{
    QStringList out;
    // LimitedLabel is a QLabel, so the concept title and row titles are found too, and text()
    // gives them whole even where they are painted with "…". Visibility is judged only up to
    // m_content, which leaves out labels in hidden sections but works while the card is off
    // screen. The action bar lies outside m_content, so its button texts are not included.
    for (const QLabel* label : m_content->findChildren<QLabel*>()) {
        if (label->isVisibleTo(m_content) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

void MindMapInspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The card repaints with every switch of concept: its large antialiased shape is drawn once per
    // size and scheme.
    cachedPicture::paint(painter, QStringLiteral("mindMapInspector"), QRectF(rect()), 0,
                         [](QPainter& p, const QRectF& r) {
                             // What is drawn here may depend on the size and the colour scheme
                             // alone. The picture is reused between concepts, so anything read
                             // from m_inputs would show for the wrong one.
                             const QPainterPath shape =
                                 kit::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
                             p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.98));
                             p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.16), 1));
                             p.drawPath(shape);
                         });
}

} // namespace tovan
