/*
 * Draws the context rows of the composer card and its relationship dropdown, both as views over
 * NotebookCanvasComposerState and its model. The model's change signals queue a rebuild, which
 * throws the chips and the attachment strip away and makes them anew from the state. A chip paints
 * its own text around one child button, and a click on that button only calls back into the state;
 * the rows change when the model signals, not when the button is pressed. The dropdown goes the
 * same way: its whole configuration is computed again from the state after a signal. The state
 * must outlive these widgets, since they and their callbacks keep plain references to it.
 */
#include "canvas/view/composer/NotebookCanvasComposerContext.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/CanvasComposerControls.h"
#include "canvas/view/composer/ComposerColors.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace tovan {

namespace {
namespace composercontext_detail {

QColor passageGreen() { return composerColors::composerGreen(); }
QColor gapOrange() { return QColor::fromRgbF(0.78f, 0.36f, 0.16f); }
// The button looks are given a plain dark flag, while the palette asks for a ColorScheme.
ColorScheme schemeOf(bool dark) { return dark ? ColorScheme::dark : ColorScheme::light; }

// Measuring and drawing both go through these functions. A font changed in only one of the two
// places would make the reserved widths wrong.
QFont passageTitleFont() { return TovanFonts::font(11, FontWeight::semibold, FontDesign::monospaced); }
QFont passageQuoteFont() { return TovanFonts::font(12, FontWeight::regular, FontDesign::serif); }
QFont gapFont() { return TovanFonts::font(12, FontWeight::semibold); }
QFont principleFont() { return TovanFonts::font(TextStyle::caption); }

} // namespace composercontext_detail
} // namespace

// --- passage chip

ComposerPassageChip::ComposerPassageChip(QString title, QString quote, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_quote(std::move(quote))
{
    using namespace composercontext_detail;
    // Agrees with the 36 in sizeHint(); the painting centres everything on height().
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ComposerSymbolButton::Look look;
    look.symbol = QStringLiteral("xmark");
    look.symbolSize = 9;
    look.size = {22, 22};
    look.circleDiameter = 22;
    // Colours are functions of the dark flag rather than fixed values, so the button can look them
    // up for the scheme in force.
    look.circle = [](bool dark) { return TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::label, schemeOf(dark)), 0.82); };
    look.foreground = [](bool dark) { return TovanPalette::color(SemanticColor::textBackground, schemeOf(dark)); };
    auto* button = new ComposerSymbolButton(look, this);
    button->setAccessibleName(QStringLiteral("Remove highlighted passage context"));
    // The callback is called without a test, so a chip must be built with a non-empty one.
    connect(button, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
    m_remove = button;
    // The layout holds only the button, pushed to the trailing edge by the stretch. The dot and
    // the texts are not widgets: paintEvent() places them by hand and reads the button's geometry
    // to know where to stop.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->addStretch(1);
    row->addWidget(button);
}

// Paints from left to right with a running x: the dot, the title, then the quote in whatever room
// remains. The paddings of 10 match the layout margins set in the constructor.
void ComposerPassageChip::paintEvent(QPaintEvent*)
{
    using namespace composercontext_detail;
    const QColor green = passageGreen();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a unit so that the outline, 1 wide and centred on the path, stays inside the
    // widget instead of being cut in half at its edges.
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
    p.fillPath(shape, TovanPalette::withAlphaScaled(green, 0.055));
    p.setPen(QPen(TovanPalette::withAlphaScaled(green, 0.3), 1));
    p.drawPath(shape);

    double x = 10;
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    // The dot is 5 across and centred: at height 36 its top is at 18 - 2.5 = 15.5.
    p.drawEllipse(QRectF(x, height() / 2.0 - 2.5, 5, 5));
    x += 5 + 8;
    // The title keeps its whole width; the quote takes what is left before the remove button.
    const QFontMetricsF titleMetrics(passageTitleFont());
    // Rounded up, with 1 more in the drawing rectangle, so that a fractional width cannot clip the
    // last letter. For a title 100 wide, the title starts at 10 + 5 + 8 = 23 and the quote at 23 +
    // 100 + 8 = 131.
    const double titleWidth = std::ceil(titleMetrics.horizontalAdvance(m_title));
    p.setPen(green);
    p.setFont(passageTitleFont());
    p.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    x += titleWidth + 8;
    // In a chip 400 wide with a button 22 wide, the button's left is 400 - 10 - 22 = 368 and the
    // quote ends at 360. After a title 100 wide that leaves the quote 360 - 131 = 229.
    const double quoteRight = m_remove->geometry().left() - 8;
    // A long title or a narrow chip can leave no room at all; the quote is then left out, not
    // drawn with a negative width.
    if (quoteRight > x) {
        const QFontMetricsF quoteMetrics(passageQuoteFont());
        // The quotation marks are added before eliding so that they count in the width. A quote
        // that is cut therefore ends in the ellipsis, without its closing mark.
        const QString shown = quoteMetrics.elidedText(QStringLiteral("\u201C") + m_quote + QStringLiteral("\u201D"),
                                                      Qt::ElideRight, quoteRight - x);
        p.setFont(passageQuoteFont());
        p.drawText(QRectF(x, 0, quoteRight - x, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

// --- exploration chip

ComposerExplorationChip::ComposerExplorationChip(Kind kind, QString text, std::function<void()> remove, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_text(std::move(text))
{
    using namespace composercontext_detail;
    ComposerSymbolButton::Look look;
    // The gap is a filled chip of fixed height with a white button on a faint circle. The
    // principle is a bare row whose height follows its font, and it sets no circle for its button.
    if (kind == Kind::gap) {
        setFixedHeight(32);
        look.symbol = QStringLiteral("xmark");
        look.symbolSize = 9;
        look.size = {18, 18};
        look.circleDiameter = 18;
        look.circle = [](bool) { return QColor::fromRgbF(1, 1, 1, 0.18f); };
        look.foreground = [](bool) { return QColor(Qt::white); };
    } else {
        setFixedHeight(int(std::ceil(QFontMetricsF(principleFont()).height())) + 4);
        look.symbol = QStringLiteral("xmark.circle.fill");
        look.symbolSize = 13;
        look.size = {16, 16};
        look.foreground = [](bool dark) { return TovanPalette::color(SemanticColor::green, schemeOf(dark)); };
    }
    // The widget may be stretched to the full row for both kinds. The gap chip limits itself to
    // its natural width when it paints and when it places its button.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* button = new ComposerSymbolButton(look, this);
    button->setAccessibleName(QStringLiteral("Remove principle context"));
    connect(button, &QAbstractButton::clicked, this, [remove = std::move(remove)] { remove(); });
    m_remove = button;
}

// The width at which the gap text fits uncut. With text 120.4 wide and a button 18 wide it is 10 +
// 14 + 4 + 121 + 7 + 18 + 10 = 184. The same numbers are used in resizeEvent() and paintEvent(),
// so a change to one must be made in all three.
double ComposerExplorationChip::naturalWidth() const
{
    using namespace composercontext_detail;
    // symbol 14 + spacing 4 + text + spacing 7 + button, padded 10 on both sides for the gap.
    const double text = QFontMetricsF(gapFont()).horizontalAdvance(m_text);
    return 10 + 14 + 4 + std::ceil(text) + 7 + m_remove->width() + 10;
}

// The 300 for a principle is only a wish, since its row expands. The height is the one fixed in
// the constructor, and minimumSizeHint() takes it from here.
QSize ComposerExplorationChip::sizeHint() const
{
    return {m_kind == Kind::gap ? int(naturalWidth()) : 300, height()};
}

void ComposerExplorationChip::resizeEvent(QResizeEvent*)
{
    // The gap chip keeps its natural width at the leading edge; the principle row spans the width.
    const double chipRight = m_kind == Kind::gap ? std::min<double>(naturalWidth(), width()) : width();
    const double padding = m_kind == Kind::gap ? 10 : 0;
    // For a natural width of 184 in a wider row, the gap button goes to 184 - 10 - 18 = 156. If
    // the row is only 150 wide, the chip ends at 150 and the button goes to 122. A principle
    // button 16 wide in a row of 500 goes to 484.
    m_remove->move(int(chipRight - padding - m_remove->width()), (height() - m_remove->height()) / 2);
}

// Both kinds share the symbol and text steps at the end; the branch sets only what differs. Only
// the gap paints a background, cut to the same width that resizeEvent() used for the button.
void ComposerExplorationChip::paintEvent(QPaintEvent*)
{
    using namespace composercontext_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    QColor foreground;
    QFont font;
    QString symbol;
    if (m_kind == Kind::gap) {
        const double chipWidth = std::min<double>(naturalWidth(), width());
        p.fillPath(kit::continuousRoundedRect(QRectF(0, 0, chipWidth, height()), 9), gapOrange());
        x = 10;
        foreground = Qt::white;
        font = gapFont();
        symbol = QStringLiteral("sparkle.magnifyingglass");
    } else {
        foreground = TovanPalette::color(SemanticColor::green, scheme);
        font = principleFont();
        symbol = QStringLiteral("point.3.connected.trianglepath.dotted");
    }
    const double symbolSide = m_kind == Kind::gap ? 14 : 12;
    TovanSymbols::paint(&p, QRectF(x, (height() - symbolSide) / 2, symbolSide, symbolSide), symbol, foreground);
    x += symbolSide + 4;
    // The button's place, set in resizeEvent(), decides where the text ends. At the natural width
    // of 184 the text runs from 10 + 14 + 4 = 28 to 156 - 7 = 149, which is exactly the 121
    // reserved for it, so nothing is elided.
    const double right = m_remove->geometry().left() - 7;
    p.setFont(font);
    p.setPen(foreground);
    // In a very narrow row the right edge can fall left of x; the width is held at 0 then.
    p.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, std::max(0.0, right - x)));
}

// --- the rows

NotebookCanvasComposerContextRow::NotebookCanvasComposerContextRow(NotebookCanvasComposerState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    NotebookCanvasModel& model = state.model();
    // Several fields often change together (a passage with its source): rebuild once after them.
    const auto queue = [this] {
        if (m_rebuildQueued)
            return;
        // The wait also matters for the remove buttons: their click may change the model, and an
        // immediate rebuild would delete the chip while its own click is still being handled.
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so that a change signalled while it runs queues another
            // one instead of being lost.
            m_rebuildQueued = false;
            rebuild();
        });
    };
    // The braced list needs all its signals to have one type. A signal with other parameters has
    // to be connected on its own.
    for (auto signal : {&NotebookCanvasModel::composerAnchorChanged, &NotebookCanvasModel::composerSourceIDChanged,
                        &NotebookCanvasModel::sourcesChanged, &NotebookCanvasModel::composerGapIDChanged,
                        &NotebookCanvasModel::gapsChanged, &NotebookCanvasModel::composerPrincipleIDChanged,
                        &NotebookCanvasModel::principlesChanged, &NotebookCanvasModel::composerAttachmentsChanged})
        connect(&model, signal, this, queue);
    // The first build is direct, so the rows are there as soon as the constructor returns. Nobody
    // outside can be connected to contentChanged() yet, so an owner must look at the first content
    // itself.
    rebuild();
}

// Found through the strip's content widget, which is the parent of the cards; without a strip the
// list is empty.
QList<ComposerAttachmentCard*> NotebookCanvasComposerContextRow::attachmentCards() const
{
    return m_strip ? m_strip->widget()->findChildren<ComposerAttachmentCard*>() : QList<ComposerAttachmentCard*>{};
}

// Deletes the old items at once and adds new ones in the order passage, exploration, attachments.
// Pointers taken from passageChip(), explorationChip(), attachmentStrip() or attachmentCards() are
// therefore good only until the next rebuild.
void NotebookCanvasComposerContextRow::rebuild()
{
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    // Deleted widgets leave the layout by themselves.
    auto* column = static_cast<QVBoxLayout*>(layout());
    delete m_passage;
    delete m_exploration;
    delete m_strip;
    // isEmpty() and the accessors read these pointers, so an item that is not made again must be
    // null.
    m_passage = nullptr;
    m_exploration = nullptr;
    m_strip = nullptr;
    // The callbacks capture the state and not the row or the chip, so they do not depend on a
    // widget that a rebuild deletes.
    NotebookCanvasComposerState* state = &m_state;

    if (const auto quote = state->passageQuote()) {
        m_passage = new ComposerPassageChip(state->passageTitle(), *quote, [state] { state->removePassageContext(); }, this);
        column->addWidget(m_passage);
    }
    // Kept in a local because get_if gives a pointer into it. A gap and a principle exclude each
    // other, and with neither there is no chip.
    const auto chip = state->explorationChip();
    if (const auto* gap = std::get_if<CanvasLearningGap>(&chip)) {
        m_exploration = new ComposerExplorationChip(ComposerExplorationChip::Kind::gap,
                                                    QStringLiteral("Exploring gap: ") + gap->principleTitleSnapshot,
                                                    [state] { state->removeGapContext(); }, this);
    } else if (const auto* principle = std::get_if<CanvasPrinciple>(&chip)) {
        m_exploration = new ComposerExplorationChip(ComposerExplorationChip::Kind::principle, principle->title,
                                                    [state] { state->removePrincipleContext(); }, this);
    }
    if (m_exploration)
        column->addWidget(m_exploration);

    const auto& attachments = state->model().composerAttachments();
    if (!attachments.isEmpty()) {
        m_strip = new QScrollArea(this);
        m_strip->setAccessibleName(QStringLiteral("Attachments")); // a stop of the keyboard: named
        m_strip->setFrameShape(QFrame::NoFrame);
        m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content keeps its own width and may be wider than the strip, which then scrolls
        // sideways without showing a bar. Resizing it to the strip would squeeze the cards
        // instead.
        m_strip->setWidgetResizable(false);
        m_strip->setFixedHeight(58);
        m_strip->viewport()->setAutoFillBackground(false);
        // The strip, its viewport and its content are all made see-through so that the card behind
        // them shows.
        m_strip->setAttribute(Qt::WA_TranslucentBackground);
        m_strip->viewport()->setAttribute(Qt::WA_TranslucentBackground);
        auto* content = new QWidget;
        content->setAttribute(Qt::WA_TranslucentBackground);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const CanvasQuestionAttachment& attachment : attachments) {
            // Copied, since the loop variable refers to an element of the model's list, and the
            // click comes later, when that element may have moved or gone.
            const QString id = attachment.id;
            row->addWidget(new ComposerAttachmentCard(attachment, [state, id] { state->model().removeAttachment(id); }, content));
        }
        // Must come after the cards are in the row: the scroll area does not size a widget that is
        // not resizable, so the content has to take its full size here.
        content->adjustSize();
        m_strip->setWidget(content);
        column->addWidget(m_strip);
    }
    // A hidden widget takes no room in a Qt layout, so an empty row leaves no gap. The signal
    // follows every rebuild, even one that made the same rows again.
    setVisible(!isEmpty());
    Q_EMIT contentChanged();
}

// --- relationship menu

namespace {
TovanDropdownAccent accentOf(ComposerRelationship relationship)
{
    switch (relationship) {
    case ComposerRelationship::newRoot: return TovanDropdownAccent::green;
    case ComposerRelationship::followUp: return TovanDropdownAccent::blue;
    case ComposerRelationship::tangent: return TovanDropdownAccent::red;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new relationship is not handled.
    return TovanDropdownAccent::green;
}
} // namespace

// Builds the entire menu from the state and keeps nothing, so it can be called at any time.
// Follow-up and Tangent are enabled only while the state offers branches; New Root is always
// enabled.
TovanDropdownMenuConfiguration NotebookCanvasRelationshipMenu::configuration(NotebookCanvasComposerState& state)
{
    const bool branches = state.branchOptionsEnabled();
    const ComposerRelationship relationship = state.relationship();
    TovanDropdownMenuConfiguration c;
    c.options = {
        TovanDropdownMenuOption{QStringLiteral("followup"), QStringLiteral("Follow-up"), std::nullopt,
                                QStringLiteral("arrow.turn.down.right"), TovanDropdownAccent::blue, branches},
        TovanDropdownMenuOption{QStringLiteral("tangent"), QStringLiteral("Tangent"), std::nullopt,
                                QStringLiteral("arrow.triangle.branch"), TovanDropdownAccent::red, branches},
    };
    c.clearOption = TovanDropdownMenuOption{QStringLiteral("new-root"), QStringLiteral("New Root"), std::nullopt,
                                            QStringLiteral("leaf"), TovanDropdownAccent::green, true};
    // New Root is the clear option, so it is shown by an empty selection. The other ids must match
    // those of the options above.
    switch (relationship) {
    case ComposerRelationship::newRoot: break;
    case ComposerRelationship::followUp: c.selectedIDs = {QStringLiteral("followup")}; break;
    case ComposerRelationship::tangent: c.selectedIDs = {QStringLiteral("tangent")}; break;
    }
    c.title = NotebookCanvasComposerState::relationshipTitle(relationship);
    c.triggerSymbol = NotebookCanvasComposerState::relationshipSymbol(relationship);
    c.allowsMultipleSelection = false;
    c.closesOnSelection = true;
    c.maximumVisibleRows = 3;
    c.triggerAppearance = TovanDropdownTriggerAppearance::relationship(accentOf(relationship));
    c.preferredMenuWidth = 172;
    c.preferredRowHeight = 38;
    c.menuOuterPadding = 4;
    c.menuAlignment = TovanDropdownMenuAlignment::leading;
    c.menuPlacement = TovanDropdownMenuPlacement::above;
    c.accessibilityLabel = QStringLiteral("Question relationship");
    // Holds the address of the state, which must outlive each menu made from this configuration.
    c.select = [s = &state](const std::optional<QString>& id) { s->selectRelationship(id); };
    return c;
}

// A title measuring 57.2 gives 58 + 40 = 98. Inside this class the name hides QWidget::width(), so
// the widget's own width has to be asked for with the class name in front.
double NotebookCanvasRelationshipMenu::width(const QString& title)
{
    return std::ceil(QFontMetricsF(TovanFonts::font(11.5, FontWeight::semibold)).horizontalAdvance(title)) + 40;
}

NotebookCanvasRelationshipMenu::NotebookCanvasRelationshipMenu(NotebookCanvasComposerState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_dropdown(new TovanDropdownMenuButton(configuration(state), this))
{
    NotebookCanvasModel& model = state.model();
    // After any of these signals the title, the selection and the enabled options are read again
    // together.
    connect(&model, &NotebookCanvasModel::composerParentIDChanged, this, &NotebookCanvasRelationshipMenu::refresh);
    connect(&model, &NotebookCanvasModel::composerEdgeTypeChanged, this, &NotebookCanvasRelationshipMenu::refresh);
    connect(&model, &NotebookCanvasModel::selectedQuestionIDChanged, this, &NotebookCanvasRelationshipMenu::refresh);
    refresh();
}

// The widget is fixed to the width of the current title, so it grows and shrinks with the
// relationship. There is no layout, and the dropdown has to be given the same size by hand.
void NotebookCanvasRelationshipMenu::refresh()
{
    const TovanDropdownMenuConfiguration c = configuration(m_state);
    m_dropdown->setConfiguration(c);
    const QSize size(int(width(c.title)), 30);
    setFixedSize(size);
    m_dropdown->setGeometry(QRect(QPoint(0, 0), size));
}

} // namespace tovan
