/*
 * Runs the mind map that covers a notebook: it stacks the canvas, the floating panels and the
 * hover card, and ties them to one view model. Model signals lead to the refresh methods, which
 * set contents and visibility and then place the panels by hand. Pointer, keyboard and search
 * change one hovered id, whose signal rebuilds or removes the hover card. Showing the screen
 * starts a task that fits, refreshes and polls the map; hiding it stops that task and the timers
 * and stores the presentation. Callbacks into the host come last, because the screen may be gone
 * after them.
 */
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapCanvasCards.h"
#include "mindmap/view/MindMapErrorBanner.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapFocusBanner.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapLearningLegend.h"
#include "mindmap/view/MindMapNodeView.h"
#include "mindmap/view/MindMapPointerMovementReader.h"
#include "mindmap/view/MindMapStateCard.h"
#include "mindmap/view/MindMapToolbar.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAction>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

namespace tovan {

namespace {
// Pixels kept free between the right edge of the title and the left edge of the toolbar's row.
constexpr int headerToolbarGap = 12;
} // namespace

// The model has to exist before buildLayers, which hands it to the canvas and its cards. Clock and
// defaults fall back to the system clock and the standard store when the host gives none.
FirstPrinciplesMindMapScreen::FirstPrinciplesMindMapScreen(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)),
      m_clock(m_inputs.clock ? *m_inputs.clock : ContinuousClock::system()),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    Q_ASSERT(m_inputs.notebookModel);
    setAccessibleName(accessibleTitle());
    setFocusPolicy(Qt::StrongFocus);
    UserDefaults& defaults = m_inputs.defaults ? *m_inputs.defaults : UserDefaults::standard();
    m_model = FirstPrinciplesMindMapViewModel::forNotebook(m_inputs.accountID, *m_inputs.notebookModel, defaults,
                                                           m_clock);
    // Taken before topicsChanged is connected: a model that starts with 5 topics must not look
    // like an empty map getting its first concepts when the sixth arrives.
    m_conceptCount = m_model->topics().size();
    buildLayers();

    using VM = FirstPrinciplesMindMapViewModel;
    connect(m_model.get(), &VM::topicsChanged, this, &FirstPrinciplesMindMapScreen::topicsChanged);
    connect(m_model.get(), &VM::layoutChanged, this, &FirstPrinciplesMindMapScreen::layoutChanged);
    for (auto signal : {&VM::evidenceChanged, &VM::eventsChanged, &VM::evidenceProjectionsChanged, &VM::gapsChanged})
        connect(m_model.get(), signal, this, &FirstPrinciplesMindMapScreen::refreshHeader);
    for (auto signal : {&VM::isRefreshingChanged, &VM::isGeneratingChanged, &VM::serverGenerationInProgressChanged,
                        &VM::errorMessageChanged})
        connect(m_model.get(), signal, this, &FirstPrinciplesMindMapScreen::refreshStateLayers);
    // Entering or leaving a focused branch is part of the presentation, so this one signal keeps
    // the banner right whichever control made the change.
    connect(m_model.get(), &VM::presentationChanged, this, &FirstPrinciplesMindMapScreen::refreshFocusBanner);
    connect(m_inputs.notebookModel, &NotebookCanvasModel::questionsChanged, this, [this] {
        m_model->setQuestions(m_inputs.notebookModel->questions());
    });

    // The signals report changes only, so the state the model starts with is drawn by hand once.
    refreshHeader();
    refreshStateLayers();
    refreshFocusBanner();
}

FirstPrinciplesMindMapScreen::~FirstPrinciplesMindMapScreen()
{
    // Called here because QWidget's own destructor can no longer reach this class's hideEvent.
    // After an ordinary hide it returns at once.
    disappear();
    // The toolbar reads this screen on focus changes of its search field, which its going causes:
    // it goes while the screen is still whole.
    delete m_toolbar.data();
    // The layers read the model: they go first, the cards' keyboard before the canvas it watches.
    m_canvasCards.reset();
    // The reader was given the canvas's viewport, so it goes before the canvas.
    delete m_pointerReader;
    m_pointerReader = nullptr;
    delete m_canvas;
    m_canvas = nullptr;
}

// Called once, from the constructor. The shadow layer is made before the panels that register with
// it, and the toolbar and hover card come last, through their install methods, which stack and
// order all layers that exist by then.
void FirstPrinciplesMindMapScreen::buildLayers()
{
    // The callbacks below are kept by other objects, so each tests this guard before it touches
    // the screen.
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    // The clock goes in with the canvas: set after, every card's inputs would be worked out twice.
    m_canvas = new MindMapCanvas(
        *m_model,
        [self] {
            if (self)
                self->dismissHover();
        },
        [self] { return self ? self->m_now() : QDateTime::currentDateTimeUtc(); }, this);
    m_canvasCards = std::make_unique<MindMapCanvasCards>(
        *m_canvas, *m_model,
        [self](const QUuid& id) {
            if (self)
                self->openHoverCardByKeyboard(id);
        },
        [self] { return self ? self->m_now() : QDateTime::currentDateTimeUtc(); });
    // The keyboard moving on leaves the inspector it opened behind.
    connect(&m_canvasCards->keyboard(), &CanvasCardKeyboard::currentCardChanged, this, [this](const QUuid& id) {
        // Closes the card only if the keyboard opened it, it is still the one on show and the
        // keyboard is now on a different concept. A card the pointer has opened since then stays.
        if (m_hoverCardByKeyboard && *m_hoverCardByKeyboard != id && m_hoveredNodeID == m_hoverCardByKeyboard)
            dismissHover();
    });
    m_shadows = new MindMapShadowLayer(this);
    m_header = new MindMapArtifactHeader(this);
    m_legend = new MindMapLearningLegend(this);
    m_stateCard = new MindMapStateCard(this);
    connect(m_stateCard, &MindMapStateCard::retryRequested, this, &FirstPrinciplesMindMapScreen::retry);
    m_homeButton = new MindMapHomeButton(this);
    connect(m_homeButton, &QAbstractButton::clicked, this, &FirstPrinciplesMindMapScreen::goHome);
    m_pointerReader = new MindMapPointerMovementReader(
        m_canvas->viewport(), this,
        [self](QPointF p) {
            if (self)
                self->pointerMoved(p);
        },
        [self] {
            if (self)
                self->scheduleHoverDismissal();
        });
    m_focusBanner = new MindMapFocusBanner(this);
    connect(m_focusBanner, &MindMapFocusBanner::showFullMapRequested, this, [this] {
        easedMapChange([this] { m_model->clearFocus(); });
    });
    m_errorBanner = new MindMapErrorBanner(this);
    connect(m_errorBanner, &MindMapErrorBanner::retryRequested, this, &FirstPrinciplesMindMapScreen::retry);
    connect(m_errorBanner, &MindMapErrorBanner::dismissRequested, this, [this] { m_model->clearError(); });

    // Shadows are painted in one layer beneath the panels. Each panel registers its corner radius,
    // colour, blur and offset, so a change of a panel's shape has to be repeated here.
    m_shadows->add(m_stateCard, MindMapStateCard::cornerRadius, QColor::fromRgbF(0, 0, 0, 0.04), 24, QPointF(0, 8));
    m_shadows->add(m_legend, MindMapLearningLegend::cornerRadius,
                   QColor::fromRgbF(0, 0, 0, MindMapFloatingSurface::shadowOpacity),
                   MindMapFloatingSurface::shadowRadius, QPointF(0, MindMapFloatingSurface::shadowOffsetY));
    m_shadows->addSurface(m_focusBanner);
    // Half the diameter as corner radius makes the shadow a circle like the button.
    m_shadows->add(m_homeButton, MindMapHomeButton::diameter / 2.0, QColor::fromRgbF(0, 0, 0, 0.16), 12,
                   QPointF(0, 5));

    // Keys without a menu: actions that are never drawn.
    m_escape = new QAction(QStringLiteral("Close inspector or mind map"), this);
    m_escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // The key works while the focus is on the screen or inside it, so it takes nothing from other
    // parts of the same window. The search key below is bound in the same way.
    m_escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_escape, &QAction::triggered, this, &FirstPrinciplesMindMapScreen::closeInspectorOrMap);
    addAction(m_escape);
    m_search = new QAction(QStringLiteral("Search mind map"), this);
    m_search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_search->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_search, &QAction::triggered, this, &FirstPrinciplesMindMapScreen::showSearch);
    addAction(m_search);

    UserDefaults& defaults = m_inputs.defaults ? *m_inputs.defaults : UserDefaults::standard();
    auto* bar = new MindMapToolbar(*this, defaults, m_inputs.storeAppearance, this);
    installToolbar(bar);
    // The toolbar is made of separate surfaces, and each casts its own shadow.
    for (MindMapFloatingSurface* surface : bar->surfaces())
        m_shadows->addSurface(surface);
    auto* card = new MindMapInspector(this);
    // Hidden by hand: a child that was never hidden would appear together with the screen, and
    // presentHoverCard, which asks isVisibleTo, would take it for already shown.
    card->hide();
    m_shadows->add(card, MindMapInspector::cornerRadius, QColor::fromRgbF(0, 0, 0, 0.15), 22, QPointF(0, 10));
    installHoverCard(card);
    // The pointer reader sees only the canvas: over the card it reports a leave.
    card->installEventFilter(this);
    // The single link from the hovered id to the card: code that changes the hover does not touch
    // the card itself.
    connect(this, &FirstPrinciplesMindMapScreen::hoveredNodeIDChanged, this,
            &FirstPrinciplesMindMapScreen::refreshHoverCard);
    // A pan or zoom only moves the card.
    connect(m_model.get(), &FirstPrinciplesMindMapViewModel::viewportChanged, card, [this, card] {
        if (const auto frame = hoverCardFrame(); frame && card->isVisible())
            card->setGeometry(frame->toAlignedRect());
    });
    // These are the model data the card displays. A change in one of them rebuilds the open card
    // in place, while viewport changes take the cheaper path above.
    for (auto signal : {&FirstPrinciplesMindMapViewModel::evidenceProjectionsChanged,
                        &FirstPrinciplesMindMapViewModel::eventsChanged, &FirstPrinciplesMindMapViewModel::gapsChanged,
                        &FirstPrinciplesMindMapViewModel::questionsChanged,
                        &FirstPrinciplesMindMapViewModel::topicsChanged})
        connect(m_model.get(), signal, this, &FirstPrinciplesMindMapScreen::refreshHoverCard);

    // Focus given to the screen lands on the canvas, where the concept cards take the keys.
    setFocusProxy(m_canvas);
    stackLayers();
    orderFocus();
    // The map covers the notebook: Tab goes round the map's own controls, never to the canvas
    // hidden behind it, and Escape keeps reaching the map.
    new ModalFocusScope(this);
}

// Lets the pointer cross from a concept to its card. Leaving the canvas starts the dismissal
// timer, entering the card within the delay cancels it, and leaving the card starts it again. The
// events are passed on, so the card still handles them itself.
bool FirstPrinciplesMindMapScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hoverCard.data()) {
        if (event->type() == QEvent::Enter)
            m_hoverDismissal.cancel();
        else if (event->type() == QEvent::Leave)
            scheduleHoverDismissal();
    }
    return QWidget::eventFilter(watched, event);
}

// Null when nothing is installed or when the installed widget is of another class, so callers test
// the result.
MindMapToolbar* FirstPrinciplesMindMapScreen::toolbar() const
{
    return qobject_cast<MindMapToolbar*>(m_toolbar.data());
}

MindMapInspector* FirstPrinciplesMindMapScreen::hoverCard() const
{
    return qobject_cast<MindMapInspector*>(m_hoverCard.data());
}

// Rebuilds the card from the model for the hovered concept. With no hover, an unknown concept or
// one without a place in the layout the card is sent away instead, and it keeps its last contents
// while it fades.
void FirstPrinciplesMindMapScreen::refreshHoverCard()
{
    MindMapInspector* card = hoverCard();
    if (!card)
        return;
    const auto frame = hoverCardFrame();
    const auto topic = m_hoveredNodeID ? m_model->topic(*m_hoveredNodeID) : std::nullopt;
    if (!frame || !topic) {
        presentHoverCard(false);
        return;
    }
    NotebookCanvasModel& notebook = *m_inputs.notebookModel;
    MindMapInspector::Inputs in;
    in.topic = *topic;
    // A root concept, or one whose parent the model does not hold, leaves the parent title unset.
    if (topic->parentId) {
        if (const auto parent = m_model->topic(*topic->parentId))
            in.parentTitle = parent->title;
    }
    // Evidence is judged at the screen's own clock, the same one the header and the concept cards
    // read, so a time set through setNow applies to all of them.
    in.projection = m_model->evidenceProjection(topic->id, m_now());
    in.gap = m_model->gap(topic->id);
    in.questions = m_model->questions();
    in.pinned = false;
    // Without a gap there is nothing to explore. With one, it counts as a follow-up only if the
    // notebook finds a parent question for it.
    in.exploreAsFollowup = in.gap && notebook.parentQuestion(*in.gap).has_value();
    in.askAsFollowup = notebook.parentQuestion(topic->id, {}, {topic->rootQuestionId}).has_value();
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    in.openEvidence = [self](const CanvasPrincipleEvent& event) {
        if (self)
            self->openEvidence(event);
    };
    in.openSource = [self](const CanvasPrincipleEvent& event) {
        if (self)
            self->openSource(event);
    };
    in.exploreGap = [self](const CanvasLearningGap& gap) {
        if (self)
            self->notebookModel().exploreGap(gap, false);
    };
    // The callbacks hold the concept and its id by value: they run after this call has returned,
    // when the hover may already be elsewhere.
    const CanvasPrinciple principle = *topic;
    in.ask = [self, principle] {
        if (self)
            self->notebookModel().explorePrinciple(principle);
    };
    // A concept without children has no branch to focus.
    in.canFocusBranch = !m_model->children(topic->id).isEmpty();
    const QUuid id = topic->id;
    in.focusBranch = [self, id] {
        if (self)
            self->focusBranch(id);
    };
    in.unpin = [self] {
        if (self)
            self->model().select(std::nullopt);
    };
    // Rebuilding during a click of the card would delete the button being clicked: the card's own
    // parts go with deleteLater.
    card->setInputs(std::move(in));
    // Placed before it is presented, so that it does not flash up beside the concept shown before.
    card->setGeometry(frame->toAlignedRect());
    presentHoverCard(true);
    stackLayers();
    // Its new controls follow the map in Tab order.
    orderFocus();
}

// Runs in a straight line from the entrance scale at presence 0 to full size at presence 1;
// presence 0.5 lies halfway between the two.
double FirstPrinciplesMindMapScreen::hoverCardScale() const
{
    return hoverCardEntranceScale + (1 - hoverCardEntranceScale) * m_cardPresence;
}

// Brings the card in or sends it away with a fade that starts from its present state, so a
// reversal in mid-fade carries on from there without a jump. m_cardPresence holds how far the card
// is in, from 0 to 1.
void FirstPrinciplesMindMapScreen::presentHoverCard(bool shown)
{
    MindMapInspector* card = hoverCard();
    if (!card)
        return;
    // The old fade is disconnected before it is stopped: its finished handler holds the earlier
    // value of shown and must not act after this call.
    if (m_cardFade) {
        m_cardFade->disconnect(this);
        m_cardFade->stop();
        m_cardFade = nullptr;
    }
    // A card called back while leaving takes part in the map again, mouse included. The branch for
    // leaving further down sets both anew.
    m_cardLeaving = false;
    card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // isVisibleTo leaves the screen's own visibility out, so the answer also holds while the
    // screen is hidden.
    const bool wasShown = card->isVisibleTo(this);
    if (shown && wasShown && m_cardPresence >= 1)
        return; // another concept: the card switches at once
    if (!shown && !wasShown)
        return;
    // With reduced motion, or while the screen is not visible, the card goes straight to its end
    // state.
    const bool still = TovanMotionPreference::shared().reduceMotion() || !isVisible();
    if (still) {
        // Visibility comes first: setHoverCardPresence drops the graphics effect of a hidden card,
        // and at presence 0 it would give one to a card still shown.
        card->setVisible(shown);
        setHoverCardPresence(shown ? 1 : 0);
        return;
    }
    // Only a card that was gone starts from 0. One caught while fading out keeps the presence it
    // had.
    if (shown && !wasShown) {
        card->show();
        setHoverCardPresence(0);
    }
    if (!shown) {
        // Still drawn while it goes, but the map has it no more.
        m_cardLeaving = true;
        card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    card->show();
    const double target = shown ? 1 : 0;
    auto* fade = new QVariantAnimation(this);
    m_cardFade = fade;
    fade->setStartValue(m_cardPresence);
    fade->setEndValue(target);
    // The time is in proportion to the way left. Hiding a card at presence 0.25 takes a quarter of
    // motionMilliseconds, showing it from there three quarters. The added millisecond keeps the
    // duration above zero.
    fade->setDuration(int(motionMilliseconds * std::abs(target - m_cardPresence)) + 1);
    fade->setEasingCurve(QEasingCurve::InOutCubic);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setHoverCardPresence(value.toDouble()); });
    // Reached only by a fade that ran to its end. The card is hidden before its presence is set to
    // 0, so that its effect is dropped.
    connect(fade, &QVariantAnimation::finished, this, [this, shown] {
        m_cardLeaving = false;
        if (MindMapInspector* c = hoverCard()) {
            c->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            c->setVisible(shown);
        }
        setHoverCardPresence(shown ? 1 : 0);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The one place that writes m_cardPresence, so the value, the drawn effect and the shadow stay in
// step. At presence 1 or when hidden the card has no effect; in between it has a scale and fade.
void FirstPrinciplesMindMapScreen::setHoverCardPresence(double presence)
{
    m_cardPresence = presence;
    MindMapInspector* card = hoverCard();
    if (!card)
        return;
    if (presence >= 1 || card->isHidden()) {
        // At rest the card paints directly.
        card->setGraphicsEffect(nullptr);
    } else {
        // The effect is made at the first step of a fade and reused by the following ones.
        // Clearing it deletes it, which is why the next fade has to look again.
        auto* effect = qobject_cast<ScaleFadeEffect*>(card->graphicsEffect());
        if (!effect) {
            effect = new ScaleFadeEffect(card);
            card->setGraphicsEffect(effect);
        }
        effect->set(hoverCardScale(), presence);
    }
    // The shadow belongs to another widget and does not follow the card by itself.
    m_shadows->refresh(card);
}

// Runs a change of the map with the canvas set to ease the viewport change that follows. It is set
// beforehand, because the change may move the viewport before it returns.
void FirstPrinciplesMindMapScreen::easedMapChange(const std::function<void()>& change)
{
    m_canvas->easeNextViewportChange();
    change();
    // A large map is laid out off the thread and centred once it arrives: the ease waits for that.
    if (!m_model->isLayoutPending())
        m_canvas->dontEaseNextViewportChange();
}

// Brings the layers into the order of the list by raising each in turn, which leaves the last one
// on top. Layers not installed yet are null and skipped.
void FirstPrinciplesMindMapScreen::stackLayers()
{
    // Back to front; the header, legend and card take no part in the toolbar's or hover card's input.
    const QList<QWidget*> order{m_canvas,      m_shadows,     m_toolbar.data(), m_focusBanner,    m_errorBanner,
                                m_stateCard,   m_header,      m_legend,         m_hoverCard.data(), m_homeButton};
    // Raising a widget repaints all of it: only when the layers are out of order (a new panel
    // came in above them), never for a layer already in its place.
    const QObjectList& children = this->children();
    // Child positions must rise along the list, since Qt draws later children above earlier ones.
    // With the toolbar at position 9 and the focus banner at 5, 5 < 9 shows the order is broken.
    qsizetype last = -1;
    bool ordered = true;
    for (QWidget* w : order) {
        if (!w)
            continue;
        const qsizetype at = children.indexOf(w);
        if (at < last) {
            ordered = false;
            break;
        }
        last = at;
    }
    // Finds the topmost child that is a widget; actions, animations and other plain objects share
    // the child list and do not count. If it is not the last layer, some other widget lies above
    // the layers and they are raised as well.
    qsizetype lastWidget = -1;
    for (qsizetype i = children.size() - 1; i >= 0 && lastWidget < 0; --i) {
        if (children[i]->isWidgetType())
            lastWidget = i;
    }
    if (ordered && last == lastWidget)
        return;
    for (QWidget* w : order) {
        if (w)
            w->raise();
    }
}

void FirstPrinciplesMindMapScreen::orderFocus()
{
    // Reading order: the map, the hover card beside its concept, the toolbar, the notices, the
    // state card, home.
    QList<QWidget*> chain;
    // The widgets are all collected before setTabOrder is called, because that call changes the
    // very chain being walked here.
    for (QWidget* layer : {static_cast<QWidget*>(m_canvas), m_hoverCard.data(), m_toolbar.data(),
                           static_cast<QWidget*>(m_focusBanner), static_cast<QWidget*>(m_errorBanner),
                           static_cast<QWidget*>(m_stateCard), static_cast<QWidget*>(m_homeButton)}) {
        if (!layer)
            continue;
        // Within a layer its own order holds.
        QWidget* w = layer;
        // Qt's focus chain is a ring, so the walk ends when it comes back to the layer. It passes
        // widgets outside the layer too, hence the ancestor test. A widget with a focus proxy is
        // left out, as its focus goes to the proxy.
        do {
            if ((w == layer || layer->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                chain << w;
            w = w->nextInFocusChain();
        } while (w && w != layer);
    }
    // Links neighbours pair by pair: three controls A, B, C give A to B and B to C. With fewer
    // than two there is nothing to link.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain[i], chain[i + 1]);
}

// Makes the widget a child of the screen and puts it into stack and Tab order. Null is accepted
// and leaves the place empty.
void FirstPrinciplesMindMapScreen::installToolbar(QWidget* toolbar)
{
    m_toolbar = toolbar;
    if (toolbar)
        toolbar->setParent(this);
    stackLayers();
    orderFocus();
}

// Works as installToolbar does. After null, hoverCard() gives null and the methods that draw the
// card return early.
void FirstPrinciplesMindMapScreen::installHoverCard(QWidget* card)
{
    m_hoverCard = card;
    if (card)
        card->setParent(this);
    stackLayers();
    orderFocus();
}

bool FirstPrinciplesMindMapScreen::showsLegend(QSizeF size)
{
    return mindMapScreenGeometry::showsLegend(size);
}

bool FirstPrinciplesMindMapScreen::hasConcepts() const
{
    return !m_model->topics().isEmpty();
}

// Replaces the source of the time. The concept cards' keyboard part needs no new function, since
// the one it got in buildLayers reads m_now at each call.
void FirstPrinciplesMindMapScreen::setNow(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    m_canvas->setNow([self] { return self ? self->m_now() : QDateTime::currentDateTimeUtc(); });
    refreshHeader();
}

// --- layers

void FirstPrinciplesMindMapScreen::refreshHeader()
{
    // The values go in before the placing, because placeLayers measures the header by its natural
    // width and size hint.
    m_header->setValues(MindMapHeaderValues::of(*m_model, m_now()), mindMapScreenGeometry::isCompact(width()));
    placeLayers();
}

// Chooses between the two faces of the screen. With concepts the header shows, and the legend too
// if the window has room; without them the state card stands alone.
void FirstPrinciplesMindMapScreen::refreshStateLayers()
{
    const bool concepts = hasConcepts();
    m_header->setVisible(concepts);
    m_legend->setVisible(concepts && showsLegend(size()));
    m_stateCard->setVisible(!concepts);
    if (!concepts)
        m_stateCard->setContent(MindMapStateCardContent::of(*m_model));
    // An error gets the banner only over a map. On an empty screen the state card's content is
    // taken from the model instead.
    const bool banner = concepts && m_model->errorMessage().has_value();
    // Worked out before the message and visibility are set, as afterwards the comparison would
    // find nothing new. The same message in a banner already open is not announced again on each
    // refresh.
    const bool news = banner && (m_errorBanner->isHidden() || m_errorBanner->message() != *m_model->errorMessage());
    if (banner)
        m_errorBanner->setMessage(*m_model->errorMessage());
    m_errorBanner->setVisible(banner);
    if (news)
        TovanAnnouncer::shared().announce(m_errorBanner, m_errorBanner->message());
    placeLayers();
}

// Shows the banner while the focused branch names a concept the model holds. If that concept
// disappears from the topics, the banner goes too, and topicsChanged calls this for that reason.
void FirstPrinciplesMindMapScreen::refreshFocusBanner()
{
    const std::optional<QUuid>& focus = m_model->presentation().focusedBranchID;
    const std::optional<CanvasPrinciple> topic = focus ? m_model->topic(*focus) : std::nullopt;
    if (topic)
        m_focusBanner->setConceptTitle(mindMapNode::shownTitle(topic->title));
    m_focusBanner->setVisible(topic.has_value());
    placeLayers();
}

// Places the panels by hand from the screen's present size. It can be called at any time and
// changes no visibility. The hover card is not placed here, since it follows its concept and the
// viewport.
void FirstPrinciplesMindMapScreen::placeLayers()
{
    const int w = width();
    const int h = height();
    m_canvas->setGeometry(rect());
    m_shadows->setGeometry(rect());

    const bool compact = mindMapScreenGeometry::isCompact(w);
    // A title longer than the usual width takes the room the window has before it is shrunk or cut.
    const double wanted = std::max(MindMapArtifactHeader::maximumWidth(compact), m_header->naturalWidth());
    // The ceiling keeps a fractional width from cutting the last letter: 412.3 becomes 413. The
    // outer max holds the width at 0 in a window narrower than the insets.
    int headerWidth = std::max(0, std::min(int(std::ceil(wanted)), w - int(MindMapArtifactHeader::leadingInset) - 16));
    // In a narrow window the title stops short of the toolbar's row instead of running under it.
    if (const MindMapToolbar* bar = toolbar())
        headerWidth = std::max(0, std::min(headerWidth, bar->rowLeftIn(size()) - int(MindMapArtifactHeader::leadingInset)
                                                            - headerToolbarGap));
    m_header->setGeometry(int(MindMapArtifactHeader::leadingInset),
                          int(MindMapArtifactHeader::topInset - MindMapArtifactHeader::sourceLift), headerWidth,
                          m_header->sizeHint().height());

    // Placed even while hidden, because floatingPieces reads this rectangle as soon as the size
    // allows a legend, which may be before it is shown.
    const QSize legend = m_legend->sizeHint();
    m_legend->setGeometry(w - int(MindMapLearningLegend::trailingInset) - legend.width(),
                          h - int(MindMapLearningLegend::bottomInset) - legend.height(), legend.width(),
                          legend.height());

    // The card is measured for the width left after padding on both sides, then centred: 400 wide
    // in a window of 1000 starts at 300.
    const QSize card = m_stateCard->sizeFor(w - 2 * MindMapStateCard::outsidePadding);
    m_stateCard->setGeometry((w - card.width()) / 2, (h - card.height()) / 2, card.width(), card.height());

    m_homeButton->move(int(MindMapHomeButton::leadingInset),
                       h - int(MindMapHomeButton::bottomInset) - MindMapHomeButton::diameter);

    const QSize focus = m_focusBanner->sizeFor(w - 2 * MindMapFocusBanner::leadingInset);
    m_focusBanner->setGeometry(MindMapFocusBanner::leadingInset, MindMapFocusBanner::topInset, focus.width(),
                               focus.height());

    // Anchored at the bottom, so a message that wraps onto more lines grows upwards: 60 high
    // instead of 40 starts 20 higher.
    const QSize banner = m_errorBanner->sizeFor(int(mindMapScreenGeometry::errorBannerMaximumWidth(w)));
    m_errorBanner->setGeometry((w - banner.width()) / 2, h - MindMapErrorBanner::bottomInset - banner.height(),
                               banner.width(), banner.height());
}

void FirstPrinciplesMindMapScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width decides whether the header is compact, so its values are set again and not only
    // its place. The call also places the other layers.
    refreshHeader();
    // Whether the legend fits depends on the size, and the refresh of the header does not touch
    // its visibility.
    m_legend->setVisible(hasConcepts() && showsLegend(size()));
    // Left where the screen fitted it, the map fits the new size: the legend and the toolbar keep
    // to the window's corners and would otherwise come to lie over the concepts.
    if (m_fittedViewport && m_model->viewport() == *m_fittedViewport && !m_model->layout().points.isEmpty())
        fitMap();
}

void FirstPrinciplesMindMapScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), TovanPalette::textBackground());
}

// --- change handlers

void FirstPrinciplesMindMapScreen::topicsChanged()
{
    // The first concepts to arrive on an empty map bring one fit, unless a viewport is stored.
    // Going from 0 to 3 topics fits the map; going from 3 to 4 leaves the view where the learner
    // has it.
    const qsizetype before = m_conceptCount;
    m_conceptCount = m_model->topics().size();
    if (before == 0 && m_conceptCount > 0 && !m_model->presentation().viewport) {
        // A map that is still being laid out gets its fit once the layout places a concept.
        if (m_model->layout().points.isEmpty()) {
            // Taken up by layoutChanged.
            m_fitWhenLaidOut = true;
        } else {
            // The flag is set along with the fit, so that the running task does not fit a second
            // time.
            fitMap();
            m_fittedInitialViewport = true;
        }
    }
    refreshHeader();
    refreshStateLayers();
    refreshFocusBanner();
}

void FirstPrinciplesMindMapScreen::layoutChanged()
{
    // The flag is cleared only once the layout holds a concept; an empty layout in between leaves
    // the fit waiting.
    if (m_fitWhenLaidOut && !m_model->layout().points.isEmpty()) {
        m_fitWhenLaidOut = false;
        // Asked again, as a viewport may have been stored since the topics arrived, and that one
        // takes precedence.
        if (!m_model->presentation().viewport) {
            fitMap();
            m_fittedInitialViewport = true;
        }
    }
    // Concepts may have moved or gone with the new layout, so a card placed by the old one is
    // closed.
    dismissHover();
}

// --- viewport

void FirstPrinciplesMindMapScreen::fitInitialViewportIfNeeded(QSizeF size)
{
    // The initial viewport is settled once. A call that finds neither a stored viewport nor a laid
    // out concept leaves the flag unset, so a later call can try again.
    if (m_fittedInitialViewport)
        return;
    // The view the learner left is restored as it was. It is not noted as a fit, so resizing does
    // not replace it with one.
    if (const std::optional<MindMapStoredViewport>& stored = m_model->presentation().viewport) {
        CanvasViewport v;
        v.offset = {stored->offsetX, stored->offsetY};
        v.zoom = stored->zoom;
        m_model->setViewport(v);
        m_fittedInitialViewport = true;
        return;
    }
    if (m_model->layout().points.isEmpty())
        return;
    // The panels are measured at the screen's present size, so their rectangles are passed only
    // when the fit is for that same size.
    m_model->fit(size, size == QSizeF(this->size()) ? floatingPieces() : QList<QRectF>{});
    m_fittedViewport = m_model->viewport();
    m_fittedInitialViewport = true;
}

// The viewport is read back from the model after the fit. resizeEvent compares against it to tell
// an untouched map from one that was panned or zoomed.
void FirstPrinciplesMindMapScreen::fitMap()
{
    m_model->fit(QSizeF(size()), floatingPieces());
    m_fittedViewport = m_model->viewport();
}

QList<QRectF> FirstPrinciplesMindMapScreen::floatingPieces()
{
    // Laid out for the size the screen has now: a fit may come before the first resize event, and
    // before the header and legend are shown for the concepts that have just come.
    refreshHeader();
    // Rectangles in screen coordinates that a fit takes into account so the concepts are not
    // covered. Header and home button are always among them.
    QList<QRectF> pieces{QRectF(m_header->geometry()), QRectF(m_homeButton->geometry())};
    // Asks whether the legend has room, not whether it is visible, since it may be about to be
    // shown.
    if (showsLegend(size()))
        pieces << QRectF(m_legend->geometry());
    // The surfaces sit inside the toolbar, so their rectangles are mapped to the screen.
    // isVisibleTo counts them even before the screen itself is on show.
    if (const MindMapToolbar* bar = toolbar())
        for (const MindMapFloatingSurface* surface : bar->surfaces())
            if (surface->isVisibleTo(this))
                pieces << QRectF(QRect(surface->mapTo(this, QPoint()), surface->size()));
    return pieces;
}

// --- the task while shown

QCoro::Task<void> FirstPrinciplesMindMapScreen::runWhileShown(QPointer<FirstPrinciplesMindMapScreen> self,
                                                              std::stop_token stop)
{
    // The task does not keep the screen alive. While it is suspended the screen may be deleted, so
    // self is tested after each co_await before anything of it is used. A requested stop means the
    // screen was hidden or retry has started another run.
    if (!self)
        co_return;
    // A map the model can already lay out gets its viewport now and does not wait for the refresh.
    self->fitInitialViewportIfNeeded(QSizeF(self->size()));
    co_await self->m_model->refresh(false);
    if (!self || stop.stop_requested())
        co_return;
    co_await self->m_model->pollWhileProcessing(stop);
    if (!self || stop.stop_requested())
        co_return;
    // Answers but no map yet: built as "Try again" builds it, rather than the empty card telling the
    // learner to start asking the questions they have asked. Once per notebook in a run: a backend
    // that builds nothing from them is not asked again at every open.
    FirstPrinciplesMindMapViewModel* model = self->m_model.get();
    // Without a record from the host the screen uses its own, and then one ask per notebook holds
    // only as long as this screen lives.
    MindMapGenerationsAsked& asked =
        self->m_inputs.generationsAsked ? *self->m_inputs.generationsAsked : self->m_ownGenerationsAsked;
    // Builds a map only if there is none, no error is standing, at least one question has an
    // answer and this notebook was not asked for before.
    if (model->topics().isEmpty() && !model->errorMessage() && model->hasAnsweredQuestion()
        && !asked.wasAsked(model->notebookID())) {
        // Taken before the wait, so that the record names the notebook the ask was made for.
        const QUuid notebookID = model->notebookID();
        MindMapGenerationsAsked* record = &asked;
        co_await model->generateIfNeeded(stop);
        if (!self)
            co_return;
        // A failed ask (offline, the service down) is asked again at the next open.
        if (!model->errorMessage())
            record->answered(notebookID);
        // Tested after the record is written: an ask that succeeded while the screen was being
        // hidden still counts and is not repeated at the next open.
        if (stop.stop_requested())
            co_return;
    }
    // The second chance for a map that had no laid out concepts at the first call.
    self->fitInitialViewportIfNeeded(QSizeF(self->size()));
}

void FirstPrinciplesMindMapScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show without a hide in between must not start a second task beside the first.
    if (m_shown)
        return;
    m_shown = true;
    placeLayers();
    dismissHover();
    // A stop once requested cannot be taken back, so each showing needs a source of its own.
    m_task = std::stop_source();
    async::start(this, runWhileShown(QPointer<FirstPrinciplesMindMapScreen>(this), m_task.get_token()), [] {},
                 [](std::exception_ptr) {});
}

void FirstPrinciplesMindMapScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    disappear();
}

void FirstPrinciplesMindMapScreen::disappear()
{
    // Both hideEvent and the destructor come here; the flag lets only the first of them do the
    // work.
    if (!m_shown)
        return;
    m_shown = false;
    // A fade cut short by hiding is brought to its end state at once: fully shown if a concept is
    // still hovered, otherwise hidden. Left as it was, the card would come back half faded at the
    // next show.
    if (m_cardFade) {
        m_cardFade->disconnect(this);
        m_cardFade->stop();
        m_cardFade = nullptr;
        m_cardLeaving = false;
        if (MindMapInspector* card = hoverCard()) {
            card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
            card->setVisible(m_hoveredNodeID.has_value());
        }
        setHoverCardPresence(m_hoveredNodeID ? 1 : 0);
    }
    // The task notices the stop at its next check. The two timers are cancelled so that neither
    // opens nor closes a card on a hidden screen.
    m_task.request_stop();
    m_hoverDismissal.cancel();
    m_searchReveal.cancel();
    m_model->persistPresentationNow();
}

// --- view state

void FirstPrinciplesMindMapScreen::setSearchVisible(bool value)
{
    if (m_searchVisible == value)
        return;
    m_searchVisible = value;
    Q_EMIT searchVisibleChanged();
}

// Records the focus of the search field. Losing it while the search is open also closes the search
// and clears its text. Callers that close the search themselves hide it first, so this branch is
// skipped and they clear the text on their own.
void FirstPrinciplesMindMapScreen::setSearchFocused(bool value)
{
    if (m_searchFocused == value)
        return;
    m_searchFocused = value;
    Q_EMIT searchFocusedChanged();
    if (!value && m_searchVisible) {
        setSearchVisible(false);
        m_model->setSearchText(QString());
    }
}

// The mark is set after setHoveredNodeID, which clears it on a change of concept. If the pointer
// had already opened this card, nothing changes except that the card now belongs to the keyboard.
void FirstPrinciplesMindMapScreen::openHoverCardByKeyboard(const QUuid& id)
{
    m_hoverDismissal.cancel();
    setHoveredNodeID(id);
    m_hoverCardByKeyboard = id;
}

// Pointer, keyboard, search and the dismissal timer all change the hover through here. An
// unchanged id returns early, so moving the pointer within one concept does not rebuild the card.
void FirstPrinciplesMindMapScreen::setHoveredNodeID(std::optional<QUuid> id)
{
    if (m_hoveredNodeID == id)
        return;
    // A new hover is the pointer's until openHoverCardByKeyboard marks it otherwise.
    m_hoverCardByKeyboard.reset();
    // Focus inside a hover card that goes comes back to the concept cards.
    if (MindMapInspector* card = hoverCard(); card && card->isAncestorOf(QApplication::focusWidget()) && !id)
        m_canvas->setFocus(Qt::OtherFocusReason);
    // The id is stored before the signal, because refreshHoverCard reads it from the member. The
    // focus has been moved by then, while the card that held it is still there.
    m_hoveredNodeID = id;
    Q_EMIT hoveredNodeIDChanged();
}

// --- keys and actions

void FirstPrinciplesMindMapScreen::closeInspectorOrMap()
{
    // Each press undoes one step. With the search open and a concept selected, the first closes
    // the search, the second clears the selection and the third closes the map.
    if (m_searchVisible) {
        setSearchVisible(false);
        // Visible is already false, so losing the focus only records it.
        setSearchFocused(false);
        m_model->setSearchText(QString());
        return;
    }
    if (m_model->presentation().selectedNodeID) {
        m_model->select(std::nullopt);
        // A card opened by keyboard closes along with the selection; one under the pointer stays,
        // as the pointer is still there.
        if (m_hoverCardByKeyboard && m_hoveredNodeID == m_hoverCardByKeyboard)
            dismissHover();
        return;
    }
    closeMap();
}

void FirstPrinciplesMindMapScreen::showSearch()
{
    setSearchVisible(true);
    setSearchFocused(true);
}

void FirstPrinciplesMindMapScreen::retry()
{
    // Not kept by the screen: it only changes the model, which ends its work when it goes.
    FirstPrinciplesMindMapViewModel* model = m_model.get();
    // One button serves three cases: a generation already running is waited for again, an empty
    // map is generated, and an existing map is refreshed.
    if (model->serverGenerationInProgress()) {
        // The wait for a generation under way failed: read where it stands and wait on, as while shown.
        m_task.request_stop();
        // The old run is stopped before its source is replaced. Otherwise it would go on polling
        // beside the new one, with nothing left that could stop it.
        m_task = std::stop_source();
        async::start(this, runWhileShown(QPointer<FirstPrinciplesMindMapScreen>(this), m_task.get_token()), [] {},
                     [](std::exception_ptr) {});
        return;
    }
    QCoro::Task<void> task = model->topics().isEmpty() ? model->generateIfNeeded() : model->refresh(false);
    async::start(model, std::move(task), [] {}, [](std::exception_ptr) {});
}

void FirstPrinciplesMindMapScreen::closeMap()
{
    // Stored first, while the model is sure to exist. The callback is then called from a local
    // copy, because m_inputs may be destroyed during the call.
    m_model->persistPresentationNow();
    // The host may take the screen down from here: nothing of it is touched afterwards.
    if (const auto close = m_inputs.close)
        close();
}

void FirstPrinciplesMindMapScreen::goHome()
{
    // The same order as in closeMap, and for the same reason.
    m_model->persistPresentationNow();
    if (const auto home = m_inputs.home)
        home();
}

void FirstPrinciplesMindMapScreen::openWorkspaceSection(WorkspaceSection section)
{
    if (const auto open = m_inputs.openWorkspaceSection)
        open(section);
}

// --- hover

void FirstPrinciplesMindMapScreen::pointerMoved(QPointF point)
{
    // The canvas fills the screen, so screen points are the canvas's view points.
    if (const auto node = hoveredNodeFrame()) {
        // The open card has precedence: while the pointer is where the card is to be kept, a
        // concept lying under its path does not take over the hover.
        if (mindMapHover::keepsCard(point, *node, *hoverCardFrame())) {
            m_hoverDismissal.cancel();
            return;
        }
    }
    const auto id = mindMapHover::nodeID(point, m_model->layout(), m_model->viewport());
    if (!id) {
        // Over empty map the card does not close at once, which leaves time to reach it or come
        // back.
        scheduleHoverDismissal();
        return;
    }
    m_hoverDismissal.cancel();
    setHoveredNodeID(*id);
}

void FirstPrinciplesMindMapScreen::scheduleHoverDismissal()
{
    // A timer already running is not started afresh. Otherwise a pointer moving steadily over
    // empty map would put the dismissal off with each move.
    if (!m_hoveredNodeID || m_hoverDismissal.isPending())
        return;
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    // The timer closes only the card it was started for. If the hover has passed to another
    // concept by then, that card stays.
    const QUuid remembered = *m_hoveredNodeID;
    m_hoverDismissal = m_clock.schedule(hoverDismissDelay, [self, remembered] {
        if (self && self->m_hoveredNodeID == remembered)
            self->setHoveredNodeID(std::nullopt);
    });
}

// Closes the card at once, for cases where waiting would leave it in the wrong place, such as a
// new layout.
void FirstPrinciplesMindMapScreen::dismissHover()
{
    m_hoverDismissal.cancel();
    setHoveredNodeID(std::nullopt);
}

void FirstPrinciplesMindMapScreen::selectSearchResult(QUuid id)
{
    // An earlier search result may still be waiting to open its card; only the latest choice may
    // do so.
    m_searchReveal.cancel();
    dismissHover();
    setSearchVisible(false);
    setSearchFocused(false);
    m_model->setSearchText(QString());
    // The canvas eases the change of layout and viewport (none while motion is reduced).
    easedMapChange([this, id] { m_model->reveal(id, QSizeF(size())); });
    const bool reduceMotion = TovanMotionPreference::shared().reduceMotion();
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    // The first look comes after a wait, so the card opens beside the concept once the map has
    // moved. With reduced motion there is no movement to wait for.
    m_searchReveal = m_clock.schedule(reduceMotion ? std::chrono::milliseconds(0) : searchRevealFirstWait,
                                      [self, id] {
                                          if (self)
                                              self->checkSearchReveal(id, searchRevealChecks);
                                      });
}

// Opens the card as soon as the concept has a place in the layout, which may take a while when a
// large map is laid out in the background.
void FirstPrinciplesMindMapScreen::checkSearchReveal(QUuid id, int checksLeft)
{
    if (m_model->layout().points.contains(id)) {
        setHoveredNodeID(id);
        return;
    }
    // checksLeft counts this look as well: started with 3, it looks at 3, 2 and 1 and then gives
    // up without a card.
    if (--checksLeft <= 0)
        return;
    QPointer<FirstPrinciplesMindMapScreen> self(this);
    m_searchReveal = m_clock.schedule(searchRevealCheckInterval, [self, id, checksLeft] {
        if (self)
            self->checkSearchReveal(id, checksLeft);
    });
}

// The hovered concept's rectangle in screen coordinates, worked out from the present viewport at
// each call. Empty without a hover or when the layout has no place for the concept.
std::optional<QRectF> FirstPrinciplesMindMapScreen::hoveredNodeFrame() const
{
    if (!m_hoveredNodeID)
        return std::nullopt;
    const auto found = m_model->layout().points.constFind(*m_hoveredNodeID);
    if (found == m_model->layout().points.cend())
        return std::nullopt;
    return mindMapHover::nodeScreenFrame(*found, m_model->viewport());
}

std::optional<QRectF> FirstPrinciplesMindMapScreen::hoverCardFrame() const
{
    if (!m_hoveredNodeID)
        return std::nullopt;
    const auto found = m_model->layout().points.constFind(*m_hoveredNodeID);
    if (found == m_model->layout().points.cend())
        return std::nullopt;
    // The legend counts only while it is shown; hidden, it takes no room from the card.
    std::optional<QRectF> legend;
    if (m_legend->isVisibleTo(this))
        legend = QRectF(m_legend->geometry());
    return mindMapHover::hoverCardFrame(*found, m_model->viewport(), QSizeF(size()), legend);
}

void FirstPrinciplesMindMapScreen::openEvidence(const CanvasPrincipleEvent& event)
{
    // A question still in the notebook is the best target. It is focused before closeMap, after
    // which the screen may no longer exist.
    if (event.questionId && m_inputs.notebookModel->question(*event.questionId)) {
        m_inputs.notebookModel->focusQuestion(*event.questionId);
        closeMap();
        return;
    }
    if (!event.artifact)
        return;
    std::optional<WorkspaceSection> section;
    // Other kinds of artifact have no section to open, and then the map stays open.
    if (event.artifact->kind == CanvasPrincipleEvidenceArtifact::Kind::quiz)
        section = WorkspaceSection::quizzes;
    else if (event.artifact->kind == CanvasPrincipleEvidenceArtifact::Kind::review)
        section = WorkspaceSection::review;
    if (!section)
        return;
    // The host may take the screen down in close: keep what the section call needs.
    const auto open = m_inputs.openWorkspaceSection;
    closeMap();
    if (open)
        open(*section);
}

void FirstPrinciplesMindMapScreen::openSource(const CanvasPrincipleEvent& event)
{
    if (!event.questionId)
        return;
    NotebookCanvasModel& notebook = *m_inputs.notebookModel;
    const auto question = notebook.question(*event.questionId);
    if (!question)
        return;
    // The question's first citation is preferred, as it goes through openCitation; the source as a
    // whole is the fallback.
    const auto citations = notebook.citationsByQuestion().constFind(question->id);
    if (citations != notebook.citationsByQuestion().cend() && !citations->isEmpty())
        notebook.openCitation(citations->first());
    else if (question->sourceId)
        notebook.setSelectedCompanionSourceID(*question->sourceId);
    // Comes last because the host may take the screen down. It is reached with neither a citation
    // nor a source too, and the map closes all the same.
    closeMap();
}

void FirstPrinciplesMindMapScreen::focusBranch(const QUuid& principleID)
{
    // The canvas eases the change of layout and viewport; the focus banner follows the presentation.
    easedMapChange([this, principleID] { m_model->focusBranch(principleID, QSizeF(size())); });
}

} // namespace tovan
