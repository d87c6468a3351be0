/*
 * Builds the mind map's floating controls, paints their tiles and result rows, and keeps them in
 * step with the view model and the screen. Clicks change the model, the screen or the stored
 * appearance, and what is shown is then read back through refreshFaces, refreshSearch and place.
 * Hover takes its own path: a tile's enter and leave signals update m_hover, applyHover turns that
 * into highlights and a caption, and presentBubble with setBubblePresence animates the bubble. The
 * tiles, bubble and panel must exist before the constructor's first refresh, because that call
 * reaches them all.
 */
#include "mindmap/view/MindMapToolbar.h"

#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapNodeMark.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapNodeMarkPainter.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/TovanAppearance.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tovan {

namespace {
// The toolbar's ease-out for hover changes.
QEasingCurve hoverEasing()
{
    // The last control point is level with the end point, so the curve starts fast and arrives
    // with no slope.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Blends each channel in a straight line, alpha included: 0 gives a and 1 gives b. t is not
// clamped, so the caller keeps it within 0 … 1.
QColor mixed(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QFrame* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("mindMapToolbarDivider"));
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFixedSize(orientation == Qt::Horizontal ? QSize(MindMapToolbar::searchPanelWidth, 1) : QSize(1, 22));
    // A plain frame draws its line in the WindowText colour, so this role is the one that tints
    // the divider.
    schemeInk::follow(line, QPalette::WindowText, SemanticColor::separator);
    line->setFrameShadow(QFrame::Plain);
    return line;
}
} // namespace

// --- tile

MindMapToolbarTile::MindMapToolbarTile(QString identifier, double symbolSize, QWidget* parent)
    : QAbstractButton(parent), m_identifier(std::move(identifier)), m_symbolSize(symbolSize),
      m_highlight(new HoverProgress(this, MindMapToolbar::hoverMilliseconds, hoverEasing()))
{
    setFixedSize(36, 36);
    // Reached by Tab only: a click leaves focus where it was, so the search field keeps it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    applyPointingHandCursor(this);
}

// refreshFaces calls this on each refresh, so an unchanged symbol returns early and costs no
// repaint.
void MindMapToolbarTile::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

bool MindMapToolbarTile::isHighlighted() const
{
    return m_highlight->isHovered();
}

double MindMapToolbarTile::highlightProgress() const
{
    return m_highlight->progress();
}

// Driven by MindMapToolbar::applyHover, so a tile can be lit without the pointer over it, as the
// search tile is while the search shows.
void MindMapToolbarTile::setHighlighted(bool value)
{
    m_highlight->setHovered(value);
}

void MindMapToolbarTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(rect());
    const double t = m_highlight->progress();
    // One value drives both changes: the black plate's opacity and the ink's way to white.
    // Halfway, a half-opaque plate lies under ink midway between grey and white.
    if (t > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(t)));
        painter.drawPath(kit::continuousRoundedRect(tile, 8));
    }
    const QColor ink = mixed(TovanPalette::secondaryLabel(), QColor(Qt::white), t);
    // The symbol's box is one point larger than its nominal size and centred in the tile: 12.5
    // gives 13.5, so in the 36-point tile it starts at 18 - 6.75 = 11.25.
    const double s = m_symbolSize + 1;
    TovanSymbols::paint(&painter, QRectF(tile.center().x() - s / 2, tile.center().y() - s / 2, s, s), m_symbol, ink);
}

void MindMapToolbarTile::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverEntered();
}

void MindMapToolbarTile::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverLeft();
}

// --- result row

MindMapSearchResultRow::MindMapSearchResultRow(mindMapToolbar::ResultRow row, QWidget* parent)
    : QAbstractButton(parent), m_row(std::move(row))
{
    // A row that took focus on the press would pull it from the search field, and the toolbar's
    // eventFilter would mark the search as unfocused before the click arrived.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(38);
    // The text is painted by hand and not set on the button, so assistive tools depend on this
    // name.
    setAccessibleName(m_row.accessibleLabel());
    applyPointingHandCursor(this);
}

void MindMapSearchResultRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse())
        painter.fillRect(rect(), TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.06));
    const QColor stateColour = mindMapColours::state(m_row.state);
    MindMapNodeMark mark;
    mark.kind = m_row.markKind();
    mark.color = stateColour;
    mark.size = 6;
    paintMindMapNodeMark(painter, QRectF(12, (height() - 9) / 2.0, 9, 9), mark);

    // The tag is measured first because the title gets what is left. In a 304-wide row with a
    // 40-wide tag, the tag starts at 252 and the title runs from 30 to 244, leaving a gap of 8.
    QFont tagFont = TovanFonts::font(7.5, FontWeight::medium, FontDesign::monospaced);
    tagFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    const QString tag = m_row.tag();
    const int tagWidth = QFontMetrics(tagFont).horizontalAdvance(tag);
    const int tagLeft = width() - 12 - tagWidth;
    painter.setFont(tagFont);
    // A gap outranks the state in the tag's colour, while the mark keeps the state's colour.
    painter.setPen(m_row.hasGap ? mindMapColours::learningGap() : stateColour);
    painter.drawText(QRect(tagLeft, 0, tagWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, tag);

    const QFont titleFont = TovanFonts::font(11.5, FontWeight::medium);
    const int titleLeft = 12 + 9 + 9;
    // In a very narrow row the difference turns negative; zero keeps the rectangle and the eliding
    // valid.
    const int titleWidth = std::max(0, tagLeft - 8 - titleLeft);
    painter.setFont(titleFont);
    painter.setPen(TovanPalette::label());
    painter.drawText(QRect(titleLeft, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(titleFont).elidedText(m_row.title, Qt::ElideRight, titleWidth));
}

// --- toolbar

MindMapToolbar::MindMapToolbar(FirstPrinciplesMindMapScreen& screen, UserDefaults& defaults,
                               std::function<void(const QString&)> storeAppearance, QWidget* parent)
    : QWidget(parent), m_screen(screen), m_defaults(defaults), m_storeAppearance(std::move(storeAppearance))
{
    setObjectName(QStringLiteral("mindMapToolbar"));
    setAttribute(Qt::WA_NoSystemBackground);

    // A 36-point tile with 5 points on every side makes 46, the same height as the bar, so the two
    // line up.
    m_closeSurface = new MindMapFloatingSurface(13, this);
    m_closeSurface->setFixedSize(46, 46);
    MindMapToolbarTile* close = addTile(mindMapToolbar::closeControl, 14, m_closeSurface);
    close->move(5, 5);
    close->setSymbol(QStringLiteral("xmark"));
    close->setToolTip(QStringLiteral("Close mind map"));
    close->setAccessibleName(QStringLiteral("Close mind map"));
    connect(close, &QAbstractButton::clicked, this, [this] { m_screen.closeMap(); });

    m_bar = new MindMapFloatingSurface(13, this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(2);
    using namespace mindMapToolbar;
    // The order of this list is the order in the bar, from the left.
    for (const QString& id : {branchesControl, fitControl, resetControl, searchControl}) {
        MindMapToolbarTile* t = addTile(id, 12.5, m_bar);
        row->addWidget(t);
    }
    auto* rule = new QWidget(m_bar);
    auto* ruleLayout = new QHBoxLayout(rule);
    ruleLayout->setContentsMargins(3, 0, 3, 0);
    ruleLayout->addWidget(divider(Qt::Vertical, rule));
    row->addWidget(rule);
    row->addWidget(addTile(zoomOutControl, 12.5, m_bar));
    m_zoomLabel = new QLabel(m_bar);
    m_zoomLabel->setObjectName(QStringLiteral("mindMapZoomPercentage"));
    m_zoomLabel->setTextFormat(Qt::PlainText);
    // A fixed width keeps the bar from changing size as the percentage gains or loses a digit.
    m_zoomLabel->setFixedWidth(44);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setFont(TovanFonts::font(9.5, FontWeight::medium, FontDesign::monospaced));
    row->addWidget(m_zoomLabel);
    row->addWidget(addTile(zoomInControl, 12.5, m_bar));
    row->addWidget(addTile(appearanceControl, 12.5, m_bar));
    m_bar->setFixedHeight(46);
    // The bar's width is settled here; frameIn, rowLeftIn and place all read it afterwards.
    m_bar->adjustSize();

    // The branches and appearance tiles are left out because their symbols depend on state;
    // refreshFaces sets them.
    tile(fitControl)->setSymbol(QStringLiteral("scope"));
    tile(resetControl)->setSymbol(QStringLiteral("location"));
    tile(searchControl)->setSymbol(QStringLiteral("magnifyingglass"));
    tile(zoomOutControl)->setSymbol(QStringLiteral("minus"));
    tile(zoomInControl)->setSymbol(QStringLiteral("plus"));
    connect(tile(branchesControl), &QAbstractButton::clicked, this, &MindMapToolbar::toggleAllBranches);
    connect(tile(fitControl), &QAbstractButton::clicked, this,
            [this] { m_screen.fitMap(); });
    connect(tile(resetControl), &QAbstractButton::clicked, this,
            [this] { m_screen.model().resetView(QSizeF(m_screen.size())); });
    connect(tile(searchControl), &QAbstractButton::clicked, this, &MindMapToolbar::toggleSearch);
    connect(tile(zoomOutControl), &QAbstractButton::clicked, this, [this] { zoom(zoomOutFactor); });
    connect(tile(zoomInControl), &QAbstractButton::clicked, this, [this] { zoom(zoomInFactor); });
    connect(tile(appearanceControl), &QAbstractButton::clicked, this, &MindMapToolbar::switchAppearance);

    // The bubble lies on the screen, above the toolbar, and takes no input.
    m_bubble = new MindMapFloatingSurface(9, &screen);
    m_bubble->setObjectName(QStringLiteral("mindMapCaptionBubble"));
    m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bubbleText = new QLabel(m_bubble);
    m_bubbleText->setTextFormat(Qt::PlainText);
    m_bubbleText->setFont(TovanFonts::font(10.5, FontWeight::medium));
    QPalette bubblePalette = m_bubbleText->palette();
    bubblePalette.setColor(QPalette::WindowText, Qt::black);
    m_bubbleText->setPalette(bubblePalette);
    m_bubble->hide();

    m_panel = new MindMapFloatingSurface(11, this);
    m_panel->setObjectName(QStringLiteral("mindMapSearchPanel"));
    m_panel->setFixedWidth(searchPanelWidth);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* fieldRow = new QWidget(m_panel);
    fieldRow->setFixedHeight(40);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(12, 0, 12, 0);
    fieldLayout->setSpacing(8);
    m_glass = new QLabel(fieldRow);
    fieldLayout->addWidget(m_glass);
    m_field = new QLineEdit(fieldRow);
    m_field->setObjectName(QStringLiteral("mindMapSearchField"));
    m_field->setPlaceholderText(QStringLiteral("Search concepts"));
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    fieldLayout->addWidget(m_field, 1);
    // The field hangs under the search control, so Tab reaches it next.
    setTabOrder(tile(searchControl), m_field);
    auto* clear = new QToolButton(fieldRow);
    clear->setAutoRaise(true);
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setAccessibleName(QStringLiteral("Clear map search"));
    clear->setToolTip(QStringLiteral("Clear map search"));
    m_clear = clear;
    fieldLayout->addWidget(clear);
    column->addWidget(fieldRow);
    m_resultArea = new QWidget(m_panel);
    m_resultLayout = new QVBoxLayout(m_resultArea);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLayout->setSpacing(0);
    column->addWidget(m_resultArea);
    m_emptyRow = new QLabel(QStringLiteral("No concepts found"), m_panel);
    m_emptyRow->setObjectName(QStringLiteral("mindMapNoConcepts"));
    m_emptyRow->setTextFormat(Qt::PlainText);
    m_emptyRow->setFixedHeight(42);
    // The left margin repeats the search row's own: 12 of margin, 13 of magnifying glass and 8 of
    // spacing put the text at 33, level with the field.
    m_emptyRow->setContentsMargins(12 + 13 + 8, 0, 12, 0);
    m_emptyRow->setFont(TovanFonts::font(TextStyle::caption));
    column->addWidget(m_emptyRow);

    // textEdited fires for the user's typing but not for setText, so when refreshSearch writes the
    // model's text into the field, nothing is sent back to the model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_screen.model().setSearchText(text); });
    // Return picks the first result and does nothing while there is none.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QList<QUuid> ids = m_screen.model().searchResultIDs();
        if (!ids.isEmpty())
            m_screen.selectSearchResult(ids.first());
    });
    // Clearing goes through the model; its searchTextChanged signal then empties the field and the
    // results in refreshSearch.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_screen.model().setSearchText(QString()); });
    m_field->installEventFilter(this);
    // A click passes focus up to the first widget that takes it, which would be the screen, and the
    // search closes when its field loses focus. Qt stops that walk at a widget whose proxy has focus.
    setFocusProxy(m_field);

    FirstPrinciplesMindMapViewModel& model = m_screen.model();
    // A pan or zoom changes only the percentage; the other faces follow the presentation.
    connect(&model, &FirstPrinciplesMindMapViewModel::viewportChanged, this, [this] {
        m_zoomLabel->setText(mindMapToolbar::zoomPercentage(m_screen.model().viewport().zoom));
    });
    connect(&model, &FirstPrinciplesMindMapViewModel::presentationChanged, this, &MindMapToolbar::refreshFaces);
    connect(&model, &FirstPrinciplesMindMapViewModel::topicsChanged, this, &MindMapToolbar::refresh);
    connect(&model, &FirstPrinciplesMindMapViewModel::searchTextChanged, this, &MindMapToolbar::refreshSearch);
    connect(&model, &FirstPrinciplesMindMapViewModel::gapsChanged, this, &MindMapToolbar::refreshSearch);
    connect(&screen, &FirstPrinciplesMindMapScreen::searchVisibleChanged, this, &MindMapToolbar::refreshSearch);
    // A hidden field can't take focus yet. If the request comes before the panel is visible,
    // refreshSearch gives the focus once it has shown the panel.
    connect(&screen, &FirstPrinciplesMindMapScreen::searchFocusedChanged, this, [this] {
        if (m_screen.searchFocused() && m_panel->isVisible())
            m_field->setFocus(Qt::OtherFocusReason);
    });
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] {
        refreshSymbols();
        update();
    });
    refreshSymbols();
    // The toolbar sits at the trailing edge, so it has to be placed anew at each resize of the
    // screen; eventFilter does that.
    screen.installEventFilter(this);
    refresh();
}

// Tiles must be made here: this connects their hover signals and enters them in m_tiles, the list
// that tile() and applyHover search.
MindMapToolbarTile* MindMapToolbar::addTile(const QString& identifier, double symbolSize, QWidget* parent)
{
    auto* t = new MindMapToolbarTile(identifier, symbolSize, parent);
    connect(t, &MindMapToolbarTile::hoverEntered, this, [this, t] { hoverEnter(t); });
    connect(t, &MindMapToolbarTile::hoverLeft, this, [this, t] { hoverLeave(t); });
    m_tiles.append(t);
    return t;
}

// Returns null when no tile has the identifier. refreshFaces uses the result directly, so each
// control it names must have been added in the constructor.
MindMapToolbarTile* MindMapToolbar::tile(const QString& identifier) const
{
    for (MindMapToolbarTile* t : m_tiles) {
        if (t->identifier() == identifier)
            return t;
    }
    return nullptr;
}

// These three explain themselves with the bubble and get no tooltip; the other controls have a
// tooltip, so the two don't appear together.
bool MindMapToolbar::hasCaption(const MindMapToolbarTile* t) const
{
    using namespace mindMapToolbar;
    return t->identifier() == branchesControl || t->identifier() == fitControl || t->identifier() == resetControl;
}

// For the remaining controls the identifier is itself the wording shown to the user, so renaming
// one also changes its caption, tooltip or accessible name.
QString MindMapToolbar::label(const MindMapToolbarTile* t) const
{
    using namespace mindMapToolbar;
    if (t->identifier() == branchesControl)
        return branchesFace(m_screen.model().allBranchesCollapsed()).label;
    if (t->identifier() == appearanceControl)
        return appearanceFace(appearance::storedRawValue(m_defaults)).label;
    if (t->identifier() == closeControl)
        return QStringLiteral("Close mind map");
    return t->identifier();
}

// The label is taken as text at this moment. If it changes while the pointer rests on the tile,
// m_hover has to be given the new text, as toggleAllBranches does.
void MindMapToolbar::hoverEnter(MindMapToolbarTile* t)
{
    m_hover.enter(t->identifier(), hasCaption(t), label(t));
    applyHover();
}

void MindMapToolbar::hoverLeave(MindMapToolbarTile* t)
{
    m_hover.leave(t->identifier(), hasCaption(t), label(t));
    applyHover();
}

QString MindMapToolbar::captionText() const
{
    return m_bubbleShown && m_bubble->isVisible() ? m_bubbleText->text() : QString();
}

QList<MindMapFloatingSurface*> MindMapToolbar::surfaces() const
{
    return {m_closeSurface, m_bar, m_panel, m_bubble};
}

void MindMapToolbar::applyHover()
{
    using namespace mindMapToolbar;
    // Highlights are worked out from state for every tile, so this can be called again at any time
    // and clears the tile that was left.
    for (MindMapToolbarTile* t : m_tiles) {
        const bool searchOn = t->identifier() == searchControl && m_screen.searchVisible();
        t->setHighlighted(m_hover.hoveredControl == t->identifier() || searchOn);
    }
    // The bubble shows under the control whose current label is the hovered caption.
    MindMapToolbarTile* owner = nullptr;
    if (m_hover.hoveredCaption) {
        for (MindMapToolbarTile* t : m_tiles) {
            if (hasCaption(t) && label(t) == *m_hover.hoveredCaption)
                owner = t;
        }
    }
    // Also reached when the stored caption no longer matches any control's present label.
    if (!owner) {
        presentBubble(false);
        return;
    }
    m_bubbleText->setText(*m_hover.hoveredCaption);
    // The bubble is sized to its text with 11 points on both sides: a text 80 wide makes a bubble
    // 102 wide.
    const int textWidth = m_bubbleText->sizeHint().width();
    m_bubble->setFixedSize(textWidth + 22, 30);
    m_bubbleText->setGeometry(11, 0, textWidth, 30);
    // The bubble is a child of the screen, so the tile's top centre is mapped to the screen's
    // coordinates. An offset of 44 from the top of a 36-point tile leaves 8 points below it.
    // m_bubbleRest must be set before presentBubble, which moves the bubble by it.
    const QPoint topCentre = owner->mapTo(&m_screen, QPoint(owner->width() / 2, 0));
    m_bubbleRest = QPoint(topCentre.x() - m_bubble->width() / 2, topCentre.y() + 44);
    presentBubble(true);
}

void MindMapToolbar::presentBubble(bool shown)
{
    if (shown == m_bubbleShown) {
        // Another caption control, or a new label: the bubble moves and reads anew at once.
        setBubblePresence(m_bubblePresence);
        return;
    }
    m_bubbleShown = shown;
    // The old fade is disconnected before it is stopped, so none of its signals can change the
    // presence once the new direction has begun. It then deletes itself, but later, from the event
    // loop, so the pointer is cleared by hand.
    if (m_bubbleFade) {
        m_bubbleFade->disconnect(this);
        m_bubbleFade->stop();
        m_bubbleFade = nullptr;
    }
    const double target = shown ? 1 : 0;
    // With reduced motion, or while nobody can see the map, the bubble goes straight to its end
    // state.
    if (TovanMotionPreference::shared().reduceMotion() || !m_screen.isVisible()) {
        setBubblePresence(target);
        return;
    }
    auto* fade = new QVariantAnimation(this);
    m_bubbleFade = fade;
    // Starting from the presence drawn now lets a fade turn round without a jump: leaving at 0.4
    // runs from 0.4 down to 0.
    fade->setStartValue(m_bubblePresence);
    fade->setEndValue(target);
    fade->setDuration(hoverMilliseconds);
    fade->setEasingCurve(hoverEasing());
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setBubblePresence(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this, target] { setBubblePresence(target); });
    // Puts the bubble in place, shown and still transparent, before the animation's first step.
    setBubblePresence(m_bubblePresence);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void MindMapToolbar::setBubblePresence(double presence)
{
    m_bubblePresence = presence;
    // Zero presence hides the bubble only on the way out. On the way in it is the first frame,
    // which must still be placed and shown, so presentBubble sets m_bubbleShown before it calls
    // this.
    if (presence <= 0 && !m_bubbleShown) {
        m_bubble->setGraphicsEffect(nullptr);
        m_bubble->hide();
        if (MindMapShadowLayer* shadows = m_screen.shadowLayer())
            shadows->refresh(m_bubble);
        return;
    }
    // The bubble sinks into place as it appears. With a rest position of y = 80 it is at 50 for
    // presence 0, at 65 for 0.5 and at 80 for 1.
    m_bubble->move(m_bubbleRest.x(), m_bubbleRest.y() - int(std::lround(bubbleDrop * (1 - presence))));
    if (presence >= 1) {
        // The widget owns its effect, and setting null deletes it. At rest the bubble is drawn
        // directly; the next fade finds no effect and makes a new one.
        m_bubble->setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<ScaleFadeEffect*>(m_bubble->graphicsEffect());
        if (!effect) {
            effect = new ScaleFadeEffect(m_bubble);
            m_bubble->setGraphicsEffect(effect);
        }
        effect->set(1, presence);
    }
    m_bubble->show();
    m_bubble->raise();
    // The shadow is kept by a separate layer, so it is refreshed last, once position, effect and
    // visibility have their new values.
    if (MindMapShadowLayer* shadows = m_screen.shadowLayer())
        shadows->refresh(m_bubble);
}

void MindMapToolbar::toggleAllBranches()
{
    FirstPrinciplesMindMapViewModel& model = m_screen.model();
    // The canvas eases the change of layout (none while motion is reduced).
    if (model.allBranchesCollapsed())
        model.expandAll();
    else
        model.collapseAll(QSizeF(m_screen.size()));
    // After a click the pointer is still on this tile, whose label has just flipped. With the old
    // text in m_hover, applyHover would find no owner and take the bubble away.
    m_hover.hoveredCaption = mindMapToolbar::branchesFace(model.allBranchesCollapsed()).label;
    refreshFaces();
}

void MindMapToolbar::zoom(double factor)
{
    FirstPrinciplesMindMapViewModel& model = m_screen.model();
    CanvasViewport viewport = model.viewport();
    // A button names no point on the map, so the middle of the screen serves as the centre of the
    // zoom.
    viewport.zoomBy(factor, QPointF(m_screen.width() / 2.0, m_screen.height() / 2.0));
    model.setViewport(viewport);
    // Also at a limit, where the viewport stayed as it was.
    model.schedulePresentationSave();
}

void MindMapToolbar::switchAppearance()
{
    // The tile's new face is read back from m_defaults below, so a storeAppearance callback has to
    // have stored the value there by the time it returns.
    const QString next = mindMapToolbar::nextAppearance(appearance::storedRawValue(m_defaults));
    if (m_storeAppearance)
        m_storeAppearance(next);
    else
        m_defaults.setValue(appearance::kDefaultsKey, next);
    refreshFaces();
}

void MindMapToolbar::toggleSearch()
{
    const bool shown = !m_screen.searchVisible();
    // The panel is shown before focus is asked for, because the focus handler ignores a hidden
    // panel. Closing empties the search text, so the next search starts afresh.
    m_screen.setSearchVisible(shown);
    if (shown)
        m_screen.setSearchFocused(true);
    else
        m_screen.model().setSearchText(QString());
}

void MindMapToolbar::refresh()
{
    refreshFaces();
    refreshSearch();
}

void MindMapToolbar::refreshFaces()
{
    using namespace mindMapToolbar;
    const ControlFace branches = branchesFace(m_screen.model().allBranchesCollapsed());
    tile(branchesControl)->setSymbol(branches.symbol);
    tile(branchesControl)->setAccessibleName(branches.label);
    for (const QString& id : {fitControl, resetControl})
        tile(id)->setAccessibleName(id);
    for (const QString& id : {searchControl, zoomOutControl, zoomInControl}) {
        tile(id)->setAccessibleName(id);
        tile(id)->setToolTip(id);
    }
    // The local variable has the same name as the namespace. The call still compiles because a
    // name before :: is looked up among namespaces and types, not variables.
    const ControlFace appearance = appearanceFace(appearance::storedRawValue(m_defaults));
    tile(appearanceControl)->setSymbol(appearance.symbol);
    tile(appearanceControl)->setAccessibleName(appearance.label);
    tile(appearanceControl)->setToolTip(appearance.label);
    m_zoomLabel->setText(zoomPercentage(m_screen.model().viewport().zoom));
    schemeInk::follow(m_zoomLabel, QPalette::WindowText, SemanticColor::secondaryLabel);
    // Comes last because the branches label may have changed, and the bubble's owner is found by
    // comparing labels.
    applyHover();
}

void MindMapToolbar::refreshSymbols()
{
    // Pixmaps and icons keep the colour they were drawn in, so they are made again when the scheme
    // changes. The tiles need no such step, since they ask the palette at each paint.
    m_glass->setPixmap(TovanSymbols::pixmap(QStringLiteral("magnifyingglass"), TovanPalette::secondaryLabel(), 13));
    m_clear->setIcon(TovanSymbols::icon(QStringLiteral("xmark.circle.fill"), TovanPalette::tertiaryLabel()));
}

void MindMapToolbar::refreshSearch()
{
    const bool shown = m_screen.searchVisible();
    m_panel->setVisible(shown);
    const QString& text = m_screen.model().searchText();
    // Setting the same text again would move the cursor to the end and drop the undo history in
    // the middle of typing.
    if (m_field->text() != text)
        m_field->setText(text);
    m_clear->setVisible(mindMapToolbar::showsClearButton(text));
    rebuildResults();
    applyHover();
    place();
    // Runs after the panel is shown and placed, and catches a focus request that was made while it
    // was still hidden.
    if (shown && m_screen.searchFocused() && !m_field->hasFocus())
        m_field->setFocus(Qt::OtherFocusReason);
}

void MindMapToolbar::rebuildResults()
{
    // Taking an item out of a layout leaves its widget alive, so both are deleted. This happens at
    // once and not later, so that resultRows and resultDividerCount don't find old children.
    while (QLayoutItem* item = m_resultLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString& text = m_screen.model().searchText();
    const bool any = m_screen.searchVisible() && mindMapToolbar::showsResultArea(text);
    m_resultArea->setVisible(any);
    m_emptyRow->setVisible(false);
    if (!any)
        return;
    // New children of a shown widget count as hidden until shown, and the panel is sized now.
    QFrame* top = divider(Qt::Horizontal, m_resultArea);
    m_resultLayout->addWidget(top);
    top->show();
    const QList<mindMapToolbar::ResultRow> rows = mindMapToolbar::resultRows(m_screen.model(), m_screen.now());
    // With no match the top divider stays, and the empty row under it takes the place of the
    // results.
    if (m_screen.model().searchResultIDs().isEmpty()) {
        m_emptyRow->setVisible(true);
        schemeInk::follow(m_emptyRow, QPalette::WindowText, SemanticColor::secondaryLabel);
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* button = new MindMapSearchResultRow(rows[i], m_resultArea);
        // The id is copied into the handler because the list of rows ends with this function.
        const QUuid id = rows[i].id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { m_screen.selectSearchResult(id); });
        m_resultLayout->addWidget(button);
        button->show();
        // Dividers go between rows: three rows get two. Their own object name sets them apart from
        // the top divider, so resultDividerCount gives 2 here.
        if (i + 1 < rows.size()) {
            QFrame* line = divider(Qt::Horizontal, m_resultArea);
            // 304 - 31 leaves 273, aligned right, so the line starts about where the titles do and
            // passes below the marks.
            line->setFixedWidth(searchPanelWidth - 31);
            line->setObjectName(QStringLiteral("mindMapResultDivider"));
            m_resultLayout->addWidget(line, 0, Qt::AlignRight);
            line->show();
        }
    }
}

QList<MindMapSearchResultRow*> MindMapToolbar::resultRows() const
{
    return m_resultArea->findChildren<MindMapSearchResultRow*>(Qt::FindDirectChildrenOnly);
}

int MindMapToolbar::resultDividerCount() const
{
    return int(m_resultArea->findChildren<QFrame*>(QStringLiteral("mindMapResultDivider"), Qt::FindDirectChildrenOnly)
                   .size());
}

QRect MindMapToolbar::frameIn(QSize size) const
{
    // With a bar 330 wide the row is 46 + 10 + 330 = 386. In an area 1000 wide the frame then
    // starts at 1000 - 18 - 386 = 596. An open panel of height 140 raises the height from 46 to 46
    // + 8 + 140 = 194.
    const int rowWidth = m_closeSurface->width() + 10 + m_bar->width();
    // isVisibleTo tells whether the panel would show along with the toolbar, so the height is
    // right even while the toolbar itself is still hidden.
    const int panelHeight =
        m_panel->isVisibleTo(const_cast<MindMapToolbar*>(this)) ? 8 + m_panel->layout()->sizeHint().height() : 0;
    const int w = std::max(rowWidth, searchPanelWidth);
    return QRect(size.width() - trailingInset - w, topInset, w, 46 + panelHeight);
}

// The row hangs from the frame's right edge. When it is narrower than the search panel, it starts
// inside the frame: a row of 280 in a frame of 304 starts 24 further in.
int MindMapToolbar::rowLeftIn(QSize size) const
{
    const QRect frame = frameIn(size);
    return frame.x() + frame.width() - (m_closeSurface->width() + 10 + m_bar->width());
}

void MindMapToolbar::place()
{
    // Rows added in this pass are not laid out yet.
    m_resultLayout->activate();
    m_panel->layout()->activate();
    const QRect frame = frameIn(m_screen.size());
    setGeometry(frame);
    const int w = frame.width();
    // The pieces are placed from the right edge. The gaps of 10 and 8 and the height of 46 are the
    // ones frameIn counts with, so they must change in both places.
    m_bar->move(w - m_bar->width(), 0);
    m_closeSurface->move(w - m_bar->width() - 10 - m_closeSurface->width(), 0);
    // The panel's height follows its content, so it grows and shrinks with the results.
    m_panel->setFixedHeight(m_panel->layout()->sizeHint().height());
    m_panel->move(w - searchPanelWidth, 46 + 8);
    // Only the pieces take clicks; the rest of the corner belongs to the map.
    QRegion mask = QRegion(m_bar->geometry()) + QRegion(m_closeSurface->geometry());
    if (m_panel->isVisibleTo(this))
        mask += QRegion(m_panel->geometry());
    // The mask cuts off drawing as well as clicks, for child widgets too. The caption bubble
    // escapes it by being a child of the screen.
    setMask(mask);
    // The tiles may have moved, and the bubble's rest position is derived from them.
    applyHover();
}

bool MindMapToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the event before the screen handles it, but the screen's size is already the
    // new one.
    if (watched == &m_screen && event->type() == QEvent::Resize)
        place();
    // Another window coming to the front or a popup is no loss of focus within the map.
    if (watched == m_field && event->type() == QEvent::FocusOut && m_screen.searchVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_screen.setSearchFocused(false);
    }
    // Focus can also come by Tab or a click, without the screen having asked for it, so it is
    // reported here. The test for a changed value keeps the screen and the field from answering
    // each other in circles.
    if (watched == m_field && event->type() == QEvent::FocusIn && !m_screen.searchFocused())
        m_screen.setSearchFocused(true);
    // Events are watched and not consumed; the base class lets them go on to the field and the
    // screen.
    return QWidget::eventFilter(watched, event);
}

} // namespace tovan
