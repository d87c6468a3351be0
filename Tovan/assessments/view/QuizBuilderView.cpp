/*
 * Lets the learner set up a quiz or practice test and start its generation, with hand-painted
 * controls for format, question types and the generate button. The model holds the choices: a
 * click or menu pick writes to it, and the controls change their look only when its signals reach
 * refreshDropdowns, refreshForm or refreshStatus. The texts and menu contents are derived from the
 * model's configuration and snapshot by functions that touch no widget. build must run before the
 * refresh methods, which use the widgets and row maps it fills.
 */
#include "assessments/view/QuizBuilderView.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "foundation/UuidText.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/FocusHoldingButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSpring.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tovan {

namespace quizbuilderview_detail {

// Every row's dropdown button gets this same fixed width, so the triggers line up in a column
// whatever their titles say.
constexpr int kTriggerWidth = 205;
constexpr int kTriggerHeight = 36;
constexpr int kRowMinimumHeight = 51;
constexpr double kCardRadius = 12;
// Used both between chips in a row and between the two rows when the chips wrap.
constexpr int kChipSpacing = 8;
// Only the top margin of the empty-principles line is derived from this: 18 - 11 = 7.
constexpr int kEmptyPrinciplesSpace = 18;
const TovanSpring kFormatSpring{0.24, 0.85};

// The chips are created and shown in this order. QuizTypeChipGroup counts on exactly three
// entries, and the third is the one that moves to a second row when space is short.
const QuizItemType kTypeOrder[3] = {QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain};
const qint64 kCounts[4] = {3, 5, 8, 10};
// Seconds, since the configuration stores its limit in seconds; the menu shows them as 10, 20, 30,
// 45 and 60 minutes.
const qint64 kTimeLimits[5] = {600, 1200, 1800, 2700, 3600};

// Whole minutes by integer division, so 2700 gives "45 minutes". The noun is always plural, which
// suits the offered limits because the smallest is 10 minutes.
QString minutesText(qint64 seconds) { return QStringLiteral("%1 minutes").arg(seconds / 60); }
QString questionsText(qint64 count) { return QStringLiteral("%1 questions").arg(count); }

// A format card: only its text; the picker paints the track and the selection capsule.
class FormatCard : public QAbstractButton {
public:
    // A card starts unselected, and a click does not select it. It only emits clicked, which the
    // picker turns into its chosen signal; the look changes later through setSelected.
    FormatCard(QuizDeliveryMode mode, QWidget* parent) : QAbstractButton(parent), m_mode(mode)
    {
        setText(mode == QuizDeliveryMode::practiceTest ? QStringLiteral("Practice test") : QStringLiteral("Quiz"));
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
        // One of two: read out as the chosen one of a pair, as the capsule shows it.
        accessibleSelection::mark(this, QAccessible::RadioButton);
        // Matches the initial m_selected, so the accessible state is right before the first
        // setSelected.
        accessibleSelection::setChosen(this, false);
    }
    void setSelected(bool selected)
    {
        // Told on every call, even without a change; only the repaint below depends on the state
        // being new.
        accessibleSelection::setChosen(this, selected);
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }

protected:
    // Paints no background, so that the picker's sliding capsule, drawn by the parent underneath,
    // shows through behind the text.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
        // Black on the white capsule in either scheme.
        painter.setPen(m_selected ? QColor(Qt::black) : quizLook::role(SemanticColor::secondaryLabel, this));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // Keyboard focus shows as a short centred bar under the text. On a card 38 high it spans y
        // 32 to 33.5.
        if (hasFocus())
            painter.fillRect(QRectF(width() / 2.0 - 14, height() - 6, 28, 1.5), quizLook::role(SemanticColor::accent, this, 0.6));
    }

private:
    QuizDeliveryMode m_mode;
    bool m_selected = false;
};

// The configuration card's surface: a faint fill in a rounded rectangle under a light outline.
class ConfigurationCard : public QWidget {
public:
    explicit ConfigurationCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()), kCardRadius);
        // The faint fill covers the whole widget, while the outline below is inset by half its
        // width.
        painter.fillPath(shape, quizLook::role(SemanticColor::secondaryLabel, this, 0.025));
        // A 1-wide pen is centred on its path, so the path is moved in by 0.5 to keep the whole
        // line inside the widget. The radius shrinks by the same 0.5, to 11.5, to stay concentric
        // with the fill.
        painter.strokePath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 0.5),
                           QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.14), 1));
    }
};

// A 5 × 5 dot in the secondary colour, 7 below the top of its line.
class BulletDot : public QWidget {
public:
    // The height of 12 is exactly the 7 above the dot plus its 5, so the ellipse touches the
    // bottom edge. A change to one needs the other.
    explicit BulletDot(QWidget* parent) : QWidget(parent) { setFixedSize(5, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(quizLook::role(SemanticColor::secondaryLabel, this));
        painter.drawEllipse(QRectF(0, 7, 5, 5));
    }
};

// Returns the same label so that it can be made, set to wrap and added to a layout in one
// expression.
QuizLabel* wrapping(QuizLabel* label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace quizbuilderview_detail


// ---- Format picker ------------------------------------------------------------------------------------

QuizFormatPicker::QuizFormatPicker(QWidget* parent) : QWidget(parent)
{
    // 3 of padding above and below the 38-high cards that cardRect gives.
    setFixedHeight(44);
    // The slide runs from 0 (quiz) to 1 (practice test) and starts at the quiz end, which is why
    // card 0 is marked selected below.
    m_slide = new TovanSpringAnimation(0, this);
    // Index 0 is the quiz and index 1 the practice test. card(), setMode and the slide's target
    // values all rely on this order.
    const QuizDeliveryMode modes[2] = {QuizDeliveryMode::quiz, QuizDeliveryMode::practiceTest};
    for (int i = 0; i < 2; ++i) {
        m_cards[i] = new quizbuilderview_detail::FormatCard(modes[i], this);
        // A click only reports the wish. The picker does not move until someone calls setMode, so
        // a choice that the model does not take leaves the selection where it was.
        connect(m_cards[i], &QAbstractButton::clicked, this, [this, mode = modes[i]] { Q_EMIT chosen(mode); });
    }
    static_cast<quizbuilderview_detail::FormatCard*>(m_cards[0])->setSelected(true);
    // Each step of the spring repaints the picker, which reads the new position in paintEvent. The
    // qOverload picks the update() without arguments among QWidget's overloads.
    connect(m_slide, &TovanSpringAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QuizFormatPicker::~QuizFormatPicker() = default;

QAbstractButton* QuizFormatPicker::card(QuizDeliveryMode mode) const
{
    return m_cards[mode == QuizDeliveryMode::practiceTest ? 1 : 0];
}

// 0 with the capsule on the quiz card, 1 on the practice test card, and values in between while it
// slides.
double QuizFormatPicker::selectionPosition() const { return m_slide->value(); }

// Sets the state without emitting chosen, so the model can drive the picker from its change signal
// without starting a loop. A repeated mode returns early and does not restart the animation.
void QuizFormatPicker::setMode(QuizDeliveryMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    const bool practice = mode == QuizDeliveryMode::practiceTest;
    static_cast<quizbuilderview_detail::FormatCard*>(m_cards[0])->setSelected(!practice);
    static_cast<quizbuilderview_detail::FormatCard*>(m_cards[1])->setSelected(practice);
    m_slide->animateTo(practice ? 1 : 0, quizbuilderview_detail::kFormatSpring);
    update();
}

// Shared by the card layout and the capsule's painting, so both agree on where a card lies. At a
// width of 408, inner is 400 and each card 200 wide: card 0 starts at 3, card 1 at 205 and ends at
// 405, leaving 3 on the right. Below a width of 8 the cards shrink to zero instead of going
// negative.
QRectF QuizFormatPicker::cardRect(int index) const
{
    // Padded 3, two cards 2 apart, 38 high.
    const double inner = std::max(0.0, width() - 6.0 - 2.0);
    const double w = inner / 2;
    return {3 + index * (w + 2), 3, w, 38};
}

void QuizFormatPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The cards are in no layout, so their geometry is set here whenever the picker's size
    // changes.
    for (int i = 0; i < 2; ++i)
        m_cards[i]->setGeometry(cardRect(i).toRect());
}

// The parent paints before its children, so the track and capsule end up beneath the cards' texts.
// The order inside matters as well: track, then shadow, then the white capsule over it.
void QuizFormatPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything this painter draws, the track, shadow and capsule; the
    // cards draw their texts with painters of their own.
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.fillPath(kit::capsule(QRectF(rect())), quizLook::role(SemanticColor::secondaryLabel, this, 0.08));
    const QRectF from = cardRect(0);
    const QRectF to = cardRect(1);
    const double t = m_slide->value();
    // Interpolates only x, since both cards have the same size and top. With cards at 3 and 205
    // and t at 0.5, the capsule starts at 104.
    const QRectF capsule(from.x() + (to.x() - from.x()) * t, from.y(), from.width(), from.height());
    TovanShadow::paintRoundedRect(painter, capsule, capsule.height() / 2, QColor::fromRgbF(0, 0, 0, 0.035), 1,
                                  QPointF(0, 0.5));
    painter.fillPath(kit::capsule(capsule), QColor(Qt::white));
}

// ---- Question-type chips ------------------------------------------------------------------------------

QuizTypeChip::QuizTypeChip(QuizItemType type, QWidget* parent) : QAbstractButton(parent), m_type(type)
{
    setText(QuizBuilderView::itemTypeTitle(type));
    setFocusPolicy(Qt::TabFocus);
    // The size comes from sizeHint alone; QuizTypeChipGroup reads that hint for its row arithmetic
    // and its placing.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
    // A check box rather than a radio button, because several question types can be chosen
    // together. The button is not made checkable: a click goes to the model, and the result comes
    // back through setSelected.
    accessibleSelection::mark(this, QAccessible::CheckBox);
    accessibleSelection::setChosen(this, false);
}

// Keeps the painted look and the accessible state in step; both change only when the selection
// really does.
void QuizTypeChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    update();
}

QColor QuizTypeChip::inkColor() const
{
    // The fixed green was picked for light surfaces; on the dark window it is lifted to read.
    return m_selected ? TovanPalette::readableAccent(kAccentGreen, colorSchemeOf(this))
                      : quizLook::role(SemanticColor::secondaryLabel, this);
}

QSize QuizTypeChip::sizeHint() const
{
    const QFontMetricsF m(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
    // Left inset 15, symbol 12, gap 6, text, right inset 15. A text 90.2 wide needs 138.2 and is
    // rounded up to 139, so the whole-pixel width never cuts it. paintEvent uses the same offsets
    // and must change with them.
    return {int(std::ceil(15 + 12 + 6 + m.horizontalAdvance(text()) + 15)), 38};
}

void QuizTypeChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // Inset by half the 1-wide border, so the stroke stays within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor secondary = quizLook::role(SemanticColor::secondaryLabel, this);
    const QColor fill = m_selected ? TovanPalette::withAlpha(kAccentGreen, 0.1) : TovanPalette::withAlpha(secondary, 0.055);
    const QColor border = m_selected ? TovanPalette::withAlpha(kAccentGreen, 0.26) : TovanPalette::withAlpha(secondary, 0.16);
    TovanShadow::paintRoundedRect(painter, box, box.height() / 2, QColor::fromRgbF(0, 0, 0, 0.025), 1, QPointF(0, 0.5));
    // While the chip is held down, the same fill is used with its alpha scaled, so a selected and
    // an unselected chip both keep their own colour when pressed.
    painter.fillPath(kit::capsule(box), isDown() ? TovanPalette::withAlphaScaled(fill, 1.6) : fill);
    painter.strokePath(kit::capsule(box), QPen(border, 1));
    const QColor ink = inkColor();
    // The symbol tells the state along with the colour: a check mark when chosen, a plus when it
    // can be added.
    TovanSymbols::paint(&painter, QRectF(15, (height() - 12) / 2.0, 12, 12),
                        m_selected ? QStringLiteral("checkmark") : QStringLiteral("plus"), ink);
    painter.setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
    painter.setPen(ink);
    // The text starts at 15 + 12 + 6 = 33, behind the symbol, and takes the rest of the width.
    painter.drawText(QRectF(15 + 12 + 6, 0, width() - 33, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus())
        painter.strokePath(kit::capsule(box.adjusted(-1, -1, 1, 1)), QPen(quizLook::role(SemanticColor::accent, this, 0.5), 1.5));
}

QuizTypeChipGroup::QuizTypeChipGroup(QWidget* parent) : QWidget(parent)
{
    // The chips are placed by resizeEvent rather than a layout, because they go from one row to
    // two depending on the width.
    for (int i = 0; i < 3; ++i)
        m_chips[i] = new QuizTypeChip(quizbuilderview_detail::kTypeOrder[i], this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the parent layout ask heightForWidth; without it the group would be given the height
    // of a single row even when the chips wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Gives null for a type that has no chip. The builder passes only types from kTypeOrder, the same
// list the chips are made from, and so uses the result unchecked.
QuizTypeChip* QuizTypeChipGroup::chip(QuizItemType type) const
{
    for (QuizTypeChip* c : m_chips)
        if (c->type() == type)
            return c;
    return nullptr;
}

// The three chip widths plus the two gaps between them. Chips 139, 120 and 100 wide need 359 + 16
// = 375.
int QuizTypeChipGroup::oneRowWidth() const
{
    int w = 0;
    for (QuizTypeChip* c : m_chips)
        w += c->sizeHint().width();
    return w + 2 * quizbuilderview_detail::kChipSpacing;
}

// An exact fit still counts as one row: with 375 needed, a width of 375 gives one row and 374
// gives two. Both heightForWidth and resizeEvent ask this, so the height reserved and the placing
// agree.
bool QuizTypeChipGroup::needsTwoRows(int width) const { return oneRowWidth() > width; }

// One row is 38 high; two rows are 38 + 8 + 38 = 84.
int QuizTypeChipGroup::heightForWidth(int width) const { return needsTwoRows(width) ? 38 * 2 + quizbuilderview_detail::kChipSpacing : 38; }

QSize QuizTypeChipGroup::sizeHint() const { return {oneRowWidth(), 38}; }

// The narrowest width at which the wrapped form still fits: the first two chips with their gap, or
// the third chip if that is wider. Widths of 139, 120 and 100 give max(267, 100) = 267.
QSize QuizTypeChipGroup::minimumSizeHint() const
{
    const int firstRow = m_chips[0]->sizeHint().width() + quizbuilderview_detail::kChipSpacing + m_chips[1]->sizeHint().width();
    return {std::max(firstRow, m_chips[2]->sizeHint().width()), 38};
}

void QuizTypeChipGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool twoRows = needsTwoRows(width());
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const QSize size = m_chips[i]->sizeHint();
        // Only the last chip ever wraps. It goes to the left edge one chip height and one gap
        // down, at y 46, while the first two stay in the top row.
        if (twoRows && i == 2) {
            m_chips[i]->setGeometry(0, 38 + quizbuilderview_detail::kChipSpacing, size.width(), size.height());
            continue;
        }
        m_chips[i]->setGeometry(x, 0, size.width(), size.height());
        x += size.width() + quizbuilderview_detail::kChipSpacing;
    }
    // The wanted height depends on the width just received, so the parent layout is told to ask
    // again.
    updateGeometry();
}

// ---- Generate button ----------------------------------------------------------------------------------

QuizGenerateButton::QuizGenerateButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(42);
    // Stretches across the form, while contentWidth lets the label and its symbol stay centred
    // inside.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

QFont QuizGenerateButton::labelFont() const { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }

// The width of what is shown: the text plus either the spinner and its gap of 8 before it, or the
// gap of 8 and the 13-wide arrow after it. paintEvent and resizeEvent both centre by this value,
// so the spinner widget lands in the space the painted text leaves for it.
double QuizGenerateButton::contentWidth() const
{
    const double leading = m_generating ? TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small) + 8 : 0;
    const double trailing = m_generating ? 0 : 8 + 13;
    return leading + QFontMetricsF(labelFont()).horizontalAdvance(text()) + trailing;
}

void QuizGenerateButton::setGenerating(bool generating)
{
    if (generating == m_generating)
        return;
    m_generating = generating;
    // The spinner is made at the first generation and then kept, hidden while idle, so a button
    // that never generates has none.
    if (generating && !m_spinner) {
        m_spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, this);
        // The spinner is a child lying over the button; without this it would take mouse events
        // meant for the button.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner) {
        m_spinner->setColor(quizWindowBackground(colorSchemeOf(this)));
        m_spinner->setVisible(generating);
    }
    // The button's size has not changed, so Qt sends no resize event; the call with null runs only
    // the part that places the spinner.
    resizeEvent(nullptr);
    update();
}

void QuizGenerateButton::resizeEvent(QResizeEvent* event)
{
    // Null comes from setGenerating, which wants the spinner placed without a real event to hand
    // to the base class.
    if (event)
        QAbstractButton::resizeEvent(event);
    if (!m_spinner)
        return;
    // With no spinner made yet there is nothing to place, as text and arrow are positioned anew at
    // each paint.
    const double d = TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small);
    const double x = (width() - contentWidth()) / 2;
    m_spinner->setGeometry(QRectF(x, (height() - d) / 2, d, d).toRect());
}

void QuizGenerateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = quizLook::role(SemanticColor::label, this);
    QColor fill = TovanPalette::withAlphaScaled(primary, fillOpacity());
    // The pressed state scales the alpha that fillOpacity has already set, so it dims relative to
    // the current look.
    if (isDown())
        fill = TovanPalette::withAlphaScaled(fill, 0.8);
    painter.fillPath(kit::capsule(QRectF(rect())), fill);
    // Text and symbols take the window's background colour because the capsule is filled with the
    // label colour; the pair stays in contrast when the colour scheme changes.
    const QColor ink = quizWindowBackground(colorSchemeOf(this));
    painter.setFont(labelFont());
    painter.setPen(ink);
    // The left edge of the centred content. With a width of 300 and a text of 150 while idle, the
    // content is 171 wide and starts at 64.5; the arrow then starts at 222.5 and ends at 235.5,
    // again 64.5 from the edge.
    double x = (width() - contentWidth()) / 2;
    // The colour is handed over at each paint, so a running spinner follows a change of colour
    // scheme. x then skips the spinner and its gap to reach the text.
    if (m_generating) {
        if (m_spinner)
            m_spinner->setColor(ink);
        x += TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small) + 8;
    }
    const double textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // One unit wider than measured, so rounding of the advance does not cut the last glyph.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_generating)
        TovanSymbols::paint(&painter, QRectF(x + textWidth + 8, (height() - 13) / 2.0, 13, 13),
                            QStringLiteral("arrow.right"), ink);
    if (hasFocus())
        painter.strokePath(kit::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)),
                           QPen(quizLook::role(SemanticColor::accent, this, 0.6), 2));
}

// ---- Grounded by design -------------------------------------------------------------------------------

GroundedByDesignSection::GroundedByDesignSection(QWidget* parent) : QWidget(parent)
{
    // Fixed text without state or signals; once built, the section needs no refresh.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new QuizSymbolMark(QStringLiteral("checkmark.shield"), SemanticColor::secondaryLabel, 15, this));
    header->addWidget(new QuizLabel(QStringLiteral("Grounded by design"),
                                    TovanFonts::font(TextStyle::subheadline, FontWeight::bold), SemanticColor::label, this));
    header->addStretch(1);
    column->addLayout(header);
    const QString bullets[3] = {QStringLiteral("Bounded relevant evidence, not the entire workspace."),
                                QStringLiteral("Multiple choice grades without AI."),
                                QStringLiteral("Explanations update understanding evidence after grading.")};
    for (const QString& text : bullets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(9);
        // Aligned to the top, so the dot stays beside the first line when the text wraps. The
        // stretch of 1 on the label gives it the remaining width to wrap in.
        row->addWidget(new quizbuilderview_detail::BulletDot(this), 0, Qt::AlignTop);
        row->addWidget(quizbuilderview_detail::wrapping(new QuizLabel(text, TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, this)), 1);
        column->addLayout(row);
    }
}

// ---- The builder --------------------------------------------------------------------------------------

QString QuizBuilderView::scopeTitle(const WorkspaceQuizBuilderConfiguration& configuration,
                                    const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    // No canvas id stands for the whole workspace, not for a choice still to be made.
    if (!configuration.canvasId)
        return QStringLiteral("All notebooks");
    if (snapshot)
        for (const QuizCanvasChoice& canvas : snapshot->canvases)
            if (canvas.id == *configuration.canvasId)
                return canvas.title;
    // Reached when an id is set but no snapshot has loaded yet or the snapshot does not list that
    // notebook; the row then keeps a general title instead of an empty one.
    return QStringLiteral("Notebook");
}

QString QuizBuilderView::notebookCountText(const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    // Before a snapshot is there the count is taken as 0.
    const qsizetype count = snapshot ? snapshot->canvases.size() : 0;
    return QStringLiteral("Draws from all ") + countedNoun(count, QStringLiteral("notebook"), QStringLiteral("notebooks"));
}

QString QuizBuilderView::difficultyTitle(QuizDifficulty difficulty)
{
    switch (difficulty) {
    case QuizDifficulty::easy: return QStringLiteral("Foundations");
    case QuizDifficulty::medium: return QStringLiteral("Connected understanding");
    case QuizDifficulty::hard: return QStringLiteral("Transfer and boundaries");
    }
    // For a value outside the enumeration; the switch has no default, so a compiler can warn when
    // a new difficulty is left out.
    return {};
}

QString QuizBuilderView::difficultyDetail(QuizDifficulty difficulty)
{
    switch (difficulty) {
    case QuizDifficulty::easy: return QStringLiteral("Recall core ideas and definitions");
    case QuizDifficulty::medium: return QStringLiteral("Connect ideas across your evidence");
    case QuizDifficulty::hard: return QStringLiteral("Apply ideas at their boundaries");
    }
    return {};
}

QString QuizBuilderView::itemTypeTitle(QuizItemType type)
{
    switch (type) {
    case QuizItemType::multipleChoice: return QStringLiteral("Multiple choice");
    case QuizItemType::shortAnswer: return QStringLiteral("Short answer");
    case QuizItemType::explain: return QStringLiteral("Explain it");
    }
    return {};
}

QString QuizBuilderView::formatHint(QuizDeliveryMode mode)
{
    return mode == QuizDeliveryMode::practiceTest ? QStringLiteral("Save answers and review later")
                                                  : QStringLiteral("Feedback after every answer");
}

QString QuizBuilderView::generateTitle(QuizDeliveryMode mode)
{
    return mode == QuizDeliveryMode::practiceTest ? QStringLiteral("Generate practice test") : QStringLiteral("Generate quiz");
}

// Reads an optional sign followed by ASCII digits and nothing else. "+5" gives 5 and "-0" gives 0;
// a missing id, an empty text, a lone sign, " 5" and any value beyond qint64 give no value.
std::optional<qint64> QuizBuilderView::parseInteger(const std::optional<QString>& id)
{
    if (!id || id->isEmpty())
        return std::nullopt;
    QStringView digits(*id);
    bool negative = false;
    if (digits.front() == u'+' || digits.front() == u'-') {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    // Counted by hand: toLongLong would take blanks and other digit forms.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    // Collected unsigned, because the magnitude of the smallest qint64 does not fit in a qint64.
    quint64 magnitude = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        // Tests before multiplying, so magnitude * 10 + digit can never pass the limit or wrap.
        // After 922337203685477580, a further 7 is accepted as the positive maximum, while an 8
        // makes the right side 922337203685477579 and is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The smallest value is returned directly: its magnitude cannot be held as a positive qint64
    // to be negated.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

TovanDropdownMenuConfiguration QuizBuilderView::dropdownConfiguration(Row row, const WorkspaceQuizzesModel& model,
                                                                      double configurationWidth)
{
    // Fills in all that a row's menu shows but no select handler. The caller has to add one before
    // handing the configuration to a button, as build and refreshDropdowns do.
    const WorkspaceQuizBuilderConfiguration& configuration = model.configuration();
    const std::optional<WorkspaceQuizSnapshot>& snapshot = model.snapshot();
    TovanDropdownMenuConfiguration c;
    c.triggerAppearance = TovanDropdownTriggerAppearance::compact();
    c.preferredRowHeight = 48;
    c.menuOuterPadding = 4;
    c.menuAlignment = TovanDropdownMenuAlignment::trailing;
    c.menuPlacement = TovanDropdownMenuPlacement::automatic;
    // A width of 0 or less means the card has not been measured yet, and the menu keeps its own
    // default width.
    if (configurationWidth > 0)
        c.preferredMenuWidth = configurationWidth;
    c.maximumVisibleRows = 8;
    const auto option = [](QString id, QString title, std::optional<QString> detail = std::nullopt) {
        return TovanDropdownMenuOption{std::move(id), std::move(title), std::move(detail), std::nullopt, std::nullopt, true};
    };
    // Titles come from the configuration, not from the option list, so a stored value that is not
    // offered still shows. A count of 7 would read "7 questions" with no option marked.
    switch (row) {
    case Row::scope:
        if (snapshot)
            for (const QuizCanvasChoice& canvas : snapshot->canvases)
                c.options.append(option(uuid::lower(canvas.id), canvas.title));
        // The id must be written by the same uuid::lower as the option ids above, or the chosen
        // notebook would not be matched in the menu.
        if (configuration.canvasId)
            c.selectedIDs = {uuid::lower(*configuration.canvasId)};
        c.title = scopeTitle(configuration, snapshot);
        c.triggerSymbol = QStringLiteral("book.closed");
        c.clearOption = option(QStringLiteral("all-notebooks"), QStringLiteral("All notebooks"), notebookCountText(snapshot));
        c.accessibilityLabel = QStringLiteral("Choose assessment scope");
        break;
    case Row::difficulty:
        for (QuizDifficulty d : {QuizDifficulty::easy, QuizDifficulty::medium, QuizDifficulty::hard})
            c.options.append(option(rawValue(d), difficultyTitle(d), difficultyDetail(d)));
        c.selectedIDs = {rawValue(configuration.difficulty)};
        c.title = difficultyTitle(configuration.difficulty);
        c.triggerSymbol = QStringLiteral("slider.horizontal.3");
        c.accessibilityLabel = QStringLiteral("Choose assessment difficulty");
        break;
    case Row::questions:
        for (qint64 count : quizbuilderview_detail::kCounts)
            c.options.append(option(QString::number(count), quizbuilderview_detail::questionsText(count)));
        c.selectedIDs = {QString::number(configuration.count)};
        c.title = quizbuilderview_detail::questionsText(configuration.count);
        c.triggerSymbol = QStringLiteral("number");
        c.accessibilityLabel = QStringLiteral("Choose question count");
        break;
    case Row::timeLimit:
        for (qint64 seconds : quizbuilderview_detail::kTimeLimits)
            c.options.append(option(QString::number(seconds), quizbuilderview_detail::minutesText(seconds)));
        // Without a limit nothing is selected and the title reads "Untimed", the same wording as
        // the clear option.
        if (configuration.timeLimitSeconds)
            c.selectedIDs = {QString::number(*configuration.timeLimitSeconds)};
        c.title = configuration.timeLimitSeconds ? quizbuilderview_detail::minutesText(*configuration.timeLimitSeconds) : QStringLiteral("Untimed");
        c.triggerSymbol = QStringLiteral("clock");
        c.clearOption = option(QStringLiteral("untimed"), QStringLiteral("Untimed"), QStringLiteral("No server deadline"));
        c.accessibilityLabel = QStringLiteral("Choose practice-test time limit");
        break;
    case Row::principles:
        for (const QuizPrincipleChoice& principle : model.availablePrinciples())
            c.options.append(option(uuid::lower(principle.id), principle.title, principle.reason));
        // The ids are copied without comparing them with the principles on offer, and the title
        // counts them all, so "%1 selected" can exceed the number of marked options if some are no
        // longer available.
        for (const QUuid& id : configuration.principleIds)
            c.selectedIDs.insert(uuid::lower(id));
        c.title = configuration.principleIds.isEmpty() ? QStringLiteral("All principles")
                                                       : QStringLiteral("%1 selected").arg(configuration.principleIds.size());
        c.triggerSymbol = QStringLiteral("scope");
        c.clearOption = option(QStringLiteral("all-principles"), QStringLiteral("All principles"),
                               QStringLiteral("Draws from every available principle"));
        // The one row where several options can be on at once, so the menu also stays open after a
        // pick.
        c.allowsMultipleSelection = true;
        c.closesOnSelection = false;
        c.maximumVisibleRows = 6;
        c.accessibilityLabel = QStringLiteral("Choose focus principles");
        break;
    }
    return c;
}

// Picks the one line to show under the form. A session error wins over a validation message, and
// no value means the line is hidden.
std::optional<QuizBuilderView::Status> QuizBuilderView::status(const WorkspaceQuizzesModel& model)
{
    if (model.sessionError())
        return Status{*model.sessionError(), SemanticColor::red, true};
    const std::optional<QString> message = quizBuilderValidationMessage(model.configuration(), model.snapshot());
    if (!message)
        return std::nullopt;
    // Decides the colour by the message's opening words, so rewording that message where it is
    // written would turn this line from orange to secondary without any error.
    const bool sources = message->startsWith(QLatin1String("Your sources"));
    return Status{*message, sources ? SemanticColor::orange : SemanticColor::secondaryLabel, false};
}

QuizBuilderView::QuizBuilderView(WorkspaceQuizzesModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // The widgets must exist before the first refresh and before a model signal can arrive.
    build();
    // A changed configuration or snapshot can alter menus, form and status alike, so both signals
    // refresh all three; phase and session error reach only the part that shows them.
    connect(model, &WorkspaceQuizzesModel::configurationChanged, this, [this] {
        refreshDropdowns();
        refreshForm();
        refreshStatus();
    });
    connect(model, &WorkspaceQuizzesModel::snapshotChanged, this, [this] {
        refreshDropdowns();
        refreshForm();
        refreshStatus();
    });
    connect(model, &WorkspaceQuizzesModel::phaseChanged, this, [this] { refreshForm(); });
    connect(model, &WorkspaceQuizzesModel::sessionErrorChanged, this, [this] { refreshStatus(); });
    // Signals tell only of later changes, so the model's present state is drawn once here.
    refreshDropdowns();
    refreshForm();
    refreshStatus();
}

QuizBuilderView::~QuizBuilderView() = default;

// Needs m_card to exist already as the parent. The button and the row widget are both kept by Row:
// the refreshes reach the menu through m_dropdowns and hide the whole line through m_rows.
QWidget* QuizBuilderView::makeRow(Row row, const QString& label)
{
    auto* widget = new QWidget(m_card);
    widget->setMinimumHeight(quizbuilderview_detail::kRowMinimumHeight);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(14, 0, 0, 0);
    line->setSpacing(10);
    auto* text = new QuizLabel(label, TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, widget);
    line->addWidget(text);
    line->addStretch(1);
    // Starts with an empty configuration; build sets the real one right after this returns.
    auto* dropdown = new TovanDropdownMenuButton({}, widget);
    dropdown->setFixedSize(quizbuilderview_detail::kTriggerWidth, quizbuilderview_detail::kTriggerHeight);
    applyPointingHandCursor(dropdown);
    line->addWidget(dropdown);
    m_dropdowns.insert(row, dropdown);
    m_rows.insert(row, widget);
    return widget;
}

void QuizBuilderView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new QuizCard(this);
    outer->addWidget(surface);
    auto* column = new QVBoxLayout(surface);
    column->setSpacing(18);
    column->setContentsMargins(QMargins(20, 20, 20, 20));

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    header->addWidget(new QuizLabel(QStringLiteral("New assessment"), TovanFonts::font(TextStyle::title3, FontWeight::bold),
                                    SemanticColor::label, surface));
    header->addWidget(quizbuilderview_detail::wrapping(new QuizLabel(QStringLiteral("Generated once, saved, and reused until your learning record changes."),
                                             TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, surface)));
    column->addLayout(header);

    // Format picker and its hint.
    m_picker = new QuizFormatPicker(surface);
    // Works on a copy of the configuration with one field changed and hands it back whole, so the
    // other choices survive. The picker moves when the model's signal leads refreshForm to
    // setMode.
    connect(m_picker, &QuizFormatPicker::chosen, this, [this](QuizDeliveryMode mode) {
        if (!m_model)
            return;
        WorkspaceQuizBuilderConfiguration next = m_model->configuration();
        next.deliveryMode = mode;
        m_model->setConfiguration(next);
    });
    column->addWidget(m_picker);
    m_hint = new QuizLabel(QString(), TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, surface);
    column->addWidget(m_hint);

    // Configuration card, with room under it for the empty-principles line.
    auto* cardBlock = new QWidget(surface);
    auto* cardColumn = new QVBoxLayout(cardBlock);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    m_card = new quizbuilderview_detail::ConfigurationCard(cardBlock);
    // The card's width becomes the menus' width; the filter lets eventFilter see each resize of
    // the card.
    m_card->installEventFilter(this);
    auto* rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // This is the order on screen, from top to bottom.
    const std::pair<Row, QString> rowLabels[5] = {{Row::scope, QStringLiteral("Scope")},
                                                  {Row::difficulty, QStringLiteral("Difficulty")},
                                                  {Row::questions, QStringLiteral("Questions")},
                                                  {Row::timeLimit, QStringLiteral("Time limit")},
                                                  {Row::principles, QStringLiteral("Focus principles")}};
    for (int i = 0; i < 5; ++i) {
        // The first row has no divider above it. Each divider is stored under the row below it, so
        // that it can be hidden together with that row.
        if (i > 0) {
            auto* divider = new QuizDivider(Qt::Horizontal, 0, m_card);
            rows->addWidget(divider);
            m_dividersAbove.insert(rowLabels[i].first, divider);
        }
        rows->addWidget(makeRow(rowLabels[i].first, rowLabels[i].second));
        const Row row = rowLabels[i].first;
        // A width of 0 leaves the menu width unset, because the card has not been laid out yet.
        TovanDropdownMenuConfiguration initial = m_model ? dropdownConfiguration(row, *m_model, 0) : TovanDropdownMenuConfiguration{};
        // The row is captured by value: the handler runs long after this loop's variable is gone.
        initial.select = [this, row](const std::optional<QString>& id) { select(row, id); };
        m_dropdowns.value(row)->setConfiguration(initial);
    }
    cardColumn->addWidget(m_card);
    m_emptyPrinciples = new QuizLabel(QStringLiteral("First-principles topics will appear after Tovan maps this scope."),
                                      TovanFonts::font(TextStyle::caption2), SemanticColor::secondaryLabel, cardBlock);
    m_emptyPrinciples->setWordWrap(true);
    m_emptyPrinciples->setContentsMargins(14, quizbuilderview_detail::kEmptyPrinciplesSpace - 11, 14, 0);
    cardColumn->addWidget(m_emptyPrinciples);
    column->addWidget(cardBlock);

    // Question types.
    m_chipsSection = new QWidget(surface);
    auto* chipsColumn = new QVBoxLayout(m_chipsSection);
    chipsColumn->setContentsMargins(0, 0, 0, 0);
    chipsColumn->setSpacing(9);
    chipsColumn->addWidget(new QuizLabel(QStringLiteral("QUESTION TYPES"),
                                         quizScreen::tracked(TovanFonts::font(TextStyle::caption2, FontWeight::bold), 0.75),
                                         SemanticColor::tertiaryLabel, m_chipsSection));
    m_chips = new QuizTypeChipGroup(m_chipsSection);
    // The chip's type travels with the handler, and the model decides whether the toggle takes
    // effect; the chip is redrawn from the configuration afterwards.
    for (QuizItemType type : quizbuilderview_detail::kTypeOrder)
        connect(m_chips->chip(type), &QAbstractButton::clicked, this, [this, type] {
            if (m_model)
                m_model->toggleItemType(type);
        });
    chipsColumn->addWidget(m_chips);
    column->addWidget(m_chipsSection);

    // Status line.
    m_status = new QWidget(surface);
    auto* statusRow = new QHBoxLayout(m_status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(5);
    // Made in red for errors only; refreshStatus hides it for validation messages.
    m_statusSymbol = new QuizSymbolMark(QStringLiteral("exclamationmark.triangle.fill"), SemanticColor::red, 12, m_status);
    statusRow->addWidget(m_statusSymbol, 0, Qt::AlignTop);
    m_statusText = quizbuilderview_detail::wrapping(new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, m_status));
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_status);

    // Generate: disabled while it builds, with the keyboard still on it, so a failed generation is
    // asked again by the same key.
    m_generate = new FocusHoldingButton<QuizGenerateButton>(surface);
    // Nothing here waits for the generation. The form follows it through the model's phase and
    // session error signals.
    connect(m_generate, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            async::detach(m_model->generate());
    });
    column->addWidget(m_generate);
    auto* footnote = new QuizLabel(QStringLiteral("Saved below · opening it never calls AI again"),
                                   TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel, surface);
    footnote->setAlignment(Qt::AlignHCenter);
    column->addWidget(footnote);
    column->addWidget(new QuizDivider(Qt::Horizontal, 0, surface));
    column->addWidget(new GroundedByDesignSection(surface));
}

// Turns a menu pick into a model change. A missing id means the choice is cleared: all notebooks,
// no time limit or all principles. Difficulty and question count cannot be cleared, so for them a
// missing or unreadable id changes nothing.
void QuizBuilderView::select(Row row, const std::optional<QString>& id)
{
    if (!m_model)
        return;
    // Only cases that break reach setConfiguration at the end. Scope and single principles use
    // operations of the model itself and return, so this copy, taken beforehand, does not
    // overwrite their result.
    WorkspaceQuizBuilderConfiguration next = m_model->configuration();
    switch (row) {
    case Row::scope:
        m_model->setScope(id ? uuid::parse(*id) : std::nullopt);
        return;
    case Row::difficulty: {
        const std::optional<QuizDifficulty> difficulty = id ? fromRaw<QuizDifficulty>(*id) : std::nullopt;
        if (!difficulty)
            return;
        next.difficulty = *difficulty;
        break;
    }
    case Row::questions: {
        const std::optional<qint64> count = parseInteger(id);
        if (!count)
            return;
        next.count = *count;
        break;
    }
    case Row::timeLimit:
        // No number means untimed, so an absent value is stored here rather than refused as it is
        // for the question count.
        next.timeLimitSeconds = parseInteger(id);
        break;
    case Row::principles:
        if (!id) {
            next.principleIds.clear();
            break;
        }
        // One pick flips one principle, which is what a menu with several selections needs; an id
        // that does not parse is ignored.
        if (const std::optional<QUuid> principle = uuid::parse(*id))
            m_model->togglePrinciple(*principle);
        return;
    }
    m_model->setConfiguration(next);
}

// Builds every menu anew from the model, including the hidden time-limit row, so that row is
// already up to date when it appears.
void QuizBuilderView::refreshDropdowns()
{
    if (!m_model)
        return;
    for (auto it = m_dropdowns.cbegin(); it != m_dropdowns.cend(); ++it) {
        TovanDropdownMenuConfiguration c = dropdownConfiguration(it.key(), *m_model, m_configurationWidth);
        const Row row = it.key();
        // setConfiguration gets a whole new configuration, so the handler has to be put in each
        // time; without it a refreshed menu would no longer report picks.
        c.select = [this, row](const std::optional<QString>& id) { select(row, id); };
        it.value()->setConfiguration(c);
    }
}

void QuizBuilderView::refreshForm()
{
    if (!m_model)
        return;
    const WorkspaceQuizBuilderConfiguration& configuration = m_model->configuration();
    const bool practice = configuration.deliveryMode == QuizDeliveryMode::practiceTest;
    const bool generating = m_model->phase().is(WorkspaceQuizzesPhase::Case::generating);
    // setMode does not emit chosen, so this does not write back to the model.
    m_picker->setMode(configuration.deliveryMode);
    m_hint->setText(formatHint(configuration.deliveryMode));
    // Row and divider are hidden as a pair; with the row alone hidden, the dividers for time limit
    // and principles would lie directly on each other.
    m_rows.value(Row::timeLimit)->setVisible(practice);
    m_dividersAbove.value(Row::timeLimit)->setVisible(practice);
    m_emptyPrinciples->setVisible(m_model->availablePrinciples().isEmpty());
    for (QuizItemType type : quizbuilderview_detail::kTypeOrder)
        m_chips->chip(type)->setSelected(configuration.types.contains(type));
    // The choices are locked while a generation runs. The generate button is left out of this
    // group because its state follows canGenerate instead.
    m_picker->setEnabled(!generating);
    m_card->setEnabled(!generating);
    m_chipsSection->setEnabled(!generating);
    m_generate->setGenerating(generating);
    m_generate->setText(generating ? QStringLiteral("Building from saved evidence…") : generateTitle(configuration.deliveryMode));
    m_generate->setEnabled(m_model->canGenerate());
}

// Hides the line when there is nothing to tell. The old text then stays in the hidden label and is
// replaced before the line is next filled.
void QuizBuilderView::refreshStatus()
{
    if (!m_model)
        return;
    const std::optional<Status> s = status(*m_model);
    m_status->setVisible(s.has_value());
    if (!s)
        return;
    m_statusSymbol->setVisible(s->isError);
    m_statusText->setInk(s->ink);
    m_statusText->setText(s->text);
}

// Both widths are whole numbers, so a difference below 1 means they are equal. Going from 480 to
// 480.7 does nothing, while 481 rebuilds the menus; this keeps a drag of the window from
// rebuilding them for fractions.
void QuizBuilderView::noteConfigurationWidth(double width)
{
    const double floored = std::floor(width);
    if (std::abs(floored - m_configurationWidth) < 1)
        return;
    m_configurationWidth = floored;
    refreshDropdowns();
}

bool QuizBuilderView::eventFilter(QObject* watched, QEvent* event)
{
    // Takes the new size from the event and only looks on: the result comes from the base class,
    // so the card still handles its resize.
    if (watched == m_card && event->type() == QEvent::Resize)
        noteConfigurationWidth(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
