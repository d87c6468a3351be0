/*
 * Draws the composer's slash command menu and keeps it in step with the shared composer state.
 * Changes to the text, parent, selected question or suppression rebuild the menu, while a change
 * of highlight only repaints its rows. Rows keep no selection of their own: hovering writes an
 * index to the state, whose change signal reaches them again through the menu, and a click hands
 * the command to the state. Each rebuild ends by presenting or withdrawing the menu, which moves a
 * single appearance value that sets both the opacity and the offset.
 */
#include "canvas/view/composer/NotebookCanvasSlashCommands.h"

#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace {
namespace slashcommands_detail {


// A command without a tint of its own takes the secondary label colour of the scheme.
QColor tintIn(ComposerSlashCommand command, ColorScheme scheme)
{
    return composerSlashCommand::tint(command).value_or(TovanPalette::color(SemanticColor::secondaryLabel, scheme));
}


} // namespace slashcommands_detail
} // namespace

// --- row

NotebookCanvasSlashCommandRow::NotebookCanvasSlashCommandRow(NotebookCanvasComposerState& state, ComposerSlashCommand command,
                                                             int index, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_command(command), m_index(index)
{
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a focus policy a click on a row leaves keyboard focus where it was, so typing can go
    // on.
    setFocusPolicy(Qt::NoFocus);
    setEnabled(isAvailable());
    setAccessibleName(composerSlashCommand::accessibilityLabel(command));
    applyPointingHandCursor(this);
    // Availability is asked again at the click because the enabled flag is only as fresh as the
    // last rebuild.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (isAvailable())
            m_state.applySlashCommand(m_command);
    });
}

// The highlight is a position in the filtered list, not a command, so m_index must match the row's
// place in that list; rebuild() numbers the rows afresh whenever the list differs.
bool NotebookCanvasSlashCommandRow::isHighlighted() const { return m_state.selectedSlashCommandIndex() == m_index; }
bool NotebookCanvasSlashCommandRow::isAvailable() const { return m_state.isSlashCommandAvailable(m_command); }

void NotebookCanvasSlashCommandRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    if (isAvailable())
        m_state.setSelectedSlashCommandIndex(m_index);
}

void NotebookCanvasSlashCommandRow::paintEvent(QPaintEvent*)
{
    using namespace slashcommands_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor tint = tintIn(m_command, scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    const bool highlighted = isHighlighted();
    const bool available = isAvailable();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (highlighted)
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 11), TovanPalette::withAlphaScaled(tint, 0.075));

    // In a row 46 high the tile spans y 6 to 40 and x 8 to 42, which puts the text's left edge at
    // 55.
    const QRectF tile(8, (height() - 34) / 2.0, 34, 34);
    p.fillPath(kit::continuousRoundedRect(tile, 9), TovanPalette::withAlphaScaled(tint, highlighted ? 0.15 : 0.08));
    TovanSymbols::paint(&p, QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)), composerSlashCommand::symbol(m_command),
                        TovanPalette::withAlphaScaled(tint, available ? 1 : 0.45));

    const QFont nameFont = TovanFonts::font(12, FontWeight::semibold, FontDesign::monospaced);
    const QFont detailFont = TovanFonts::font(10.5);
    const QFontMetricsF nameMetrics(nameFont), detailMetrics(detailFont);
    const double left = tile.right() + 13;
    const double textWidth = width() - left - 8;
    // Name, a gap of 3 and description are centred as one block, so the pair stays in the middle
    // whatever heights the fonts report.
    const double block = nameMetrics.height() + 3 + detailMetrics.height();
    double y = (height() - block) / 2;
    p.setFont(nameFont);
    p.setPen(available ? tint : TovanPalette::withAlphaScaled(secondary, 0.58));
    p.drawText(QRectF(left, y, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("/") + composerSlashCommand::rawValue(m_command));
    y += nameMetrics.height() + 3;
    p.setFont(detailFont);
    p.setPen(secondary);
    p.drawText(QRectF(left, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               detailMetrics.elidedText(composerSlashCommand::description(m_command), Qt::ElideRight, textWidth));
}

// --- menu

NotebookCanvasSlashCommandMenu::NotebookCanvasSlashCommandMenu(NotebookCanvasComposerState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    using namespace slashcommands_detail;
    setAttribute(Qt::WA_TranslucentBackground);
    // The limit applies to the body: 520 plus a shadow margin of 47 on either side gives a widget
    // at most 614 wide.
    setMaximumWidth(520 + 2 * NotebookCanvasSlashCommandMenu::shadowMargin);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadowMargin + 6, shadowMargin + 6, shadowMargin + 6, shadowMargin + 6);
    column->setSpacing(6);
    QFont font = TovanFonts::font(9, FontWeight::semibold, FontDesign::monospaced);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    TextBlockStyle style;
    style.font = font;
    style.role = SemanticColor::secondaryLabel;
    style.wraps = false;
    auto* header = new TovanTextBlock(QStringLiteral("COMMANDS"), style, this);
    header->setObjectName(QStringLiteral("slashHeader"));
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(10, 8, 10, 2);
    headerRow->addWidget(header);
    column->addLayout(headerRow);

    NotebookCanvasModel& model = state.model();
    const auto refresh = [this] { rebuild(); };
    connect(&model, &NotebookCanvasModel::composerTextChanged, this, refresh);
    connect(&model, &NotebookCanvasModel::composerParentIDChanged, this, refresh);
    connect(&model, &NotebookCanvasModel::selectedQuestionIDChanged, this, refresh);
    connect(&state, &NotebookCanvasComposerState::slashCommandsSuppressedChanged, this, refresh);
    // The highlight changes neither the rows nor the menu's size, so a repaint is enough and no
    // contentChanged is sent.
    connect(&state, &NotebookCanvasComposerState::selectedSlashCommandIndexChanged, this, [this] {
        for (auto* row : m_rows)
            row->update();
    });
    rebuild();
}

// Returns null when the command is not listed now. The pointer lasts only until a rebuild with a
// different list deletes the rows.
NotebookCanvasSlashCommandRow* NotebookCanvasSlashCommandMenu::row(ComposerSlashCommand command) const
{
    for (auto* r : m_rows)
        if (r->command() == command)
            return r;
    return nullptr;
}

void NotebookCanvasSlashCommandMenu::rebuild()
{
    const QList<ComposerSlashCommand> commands = m_state.filteredSlashCommands();
    // An unchanged list keeps its row widgets. Otherwise all rows are replaced, since each index
    // is fixed at construction; deleting a row also takes it out of the layout, and the header
    // stays first because rows are appended.
    if (commands != m_shown) {
        qDeleteAll(m_rows);
        m_rows.clear();
        auto* column = static_cast<QVBoxLayout*>(layout());
        for (int i = 0; i < commands.size(); ++i) {
            auto* r = new NotebookCanvasSlashCommandRow(m_state, commands[i], i, this);
            column->addWidget(r);
            m_rows.append(r);
        }
        m_shown = commands;
    }
    // Availability can change while the list stays the same, so kept rows are updated too.
    for (auto* r : m_rows)
        r->setEnabled(r->isAvailable());
    present(m_state.isSlashCommandMenuVisible());
    for (auto* r : m_rows)
        r->update();
    Q_EMIT contentChanged();
}

int NotebookCanvasSlashCommandMenu::transitionOffset() const
{
    // The travel is the body's height without the shadow margins. At height 294 the body is 200,
    // so an appearance of 0.75 gives an offset of 50. The max keeps the offset from going negative
    // while the widget is smaller than its margins.
    return int(std::lround((1 - m_appearance) * std::max(0, height() - 2 * shadowMargin)));
}

void NotebookCanvasSlashCommandMenu::present(bool presented)
{
    // With nothing to change and no run in progress, only the visibility is reasserted. If a run
    // is already heading for the wanted state, the next check lets it finish undisturbed.
    if (presented == m_presented && (m_transition == nullptr || m_transition->state() != QAbstractAnimation::Running)) {
        setVisible(presented);
        return;
    }
    if (presented == m_presented)
        return;
    m_presented = presented;
    // A leaving menu takes no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    const double target = presented ? 1.0 : 0.0;
    if (presented)
        setVisible(true);
    // After setVisible(true) the menu can still be invisible because an ancestor is hidden. Nobody
    // would see the fade then, so it goes straight to the end state, as under reduce motion.
    if (TovanMotionPreference::shared().reduceMotion() || !isVisible()) {
        // A run still going would overwrite the final appearance with its next value.
        if (m_transition)
            m_transition->stop();
        setAppearance(target);
        setVisible(presented);
        return;
    }
    if (!m_transition) {
        m_transition = new QVariantAnimation(this);
        m_transition->setDuration(220);
        m_transition->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            setAppearance(v.toDouble());
            Q_EMIT contentChanged();
        });
        // The one animation serves both directions, so the handler reads m_presented at the end to
        // tell leaving from arriving. Hiding waits until here to keep the fade-out on screen.
        connect(m_transition, &QVariantAnimation::finished, this, [this] {
            if (!m_presented)
                hide();
            Q_EMIT contentChanged();
        });
    }
    m_transition->stop();
    // Starting from the current appearance avoids a jump on reversal: a menu reopened at 0.4 while
    // leaving goes from 0.4 to 1, again over the full 220 ms.
    m_transition->setStartValue(m_appearance);
    m_transition->setEndValue(target);
    m_transition->start();
}

void NotebookCanvasSlashCommandMenu::setAppearance(double appearance)
{
    m_appearance = appearance;
    // The effect renders the menu through an offscreen pixmap: only while it fades.
    if (appearance < 1) {
        // One effect serves the whole fade. The widget owns it once it is set, so m_fade must be
        // cleared when the effect is removed, and the next fade makes a new one.
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(appearance);
    } else if (m_fade) {
        setGraphicsEffect(nullptr); // deletes it
        m_fade = nullptr;
    }
}

void NotebookCanvasSlashCommandMenu::paintEvent(QPaintEvent*)
{
    using namespace slashcommands_detail;
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // The shadow is painted first so that the body and its outline lie over it.
    TovanShadow::paintRoundedRect(p, body, 16, QColor::fromRgbF(0, 0, 0, 0.12f), 16, QPointF(0, 6));
    const QPainterPath shape = kit::continuousRoundedRect(body, 16);
    p.fillPath(shape, TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::controlBackground, scheme), 0.985));
    p.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.16), 1));
    p.drawPath(shape);
}

} // namespace tovan
