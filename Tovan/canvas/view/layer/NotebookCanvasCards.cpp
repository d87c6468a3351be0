/*
 * Answers a card keyboard's questions about the canvas from the layer's current nodes and carries
 * its commands back to the model, the view state and the layer. No card data is kept here: each
 * query reads the visible nodes and the expanded question afresh, and an expanded question narrows
 * the reachable cards to that one. The layer makes graphics items only near the view, so names,
 * rectangles and order also work from node data; only cardItem and cardButtonItem have an item
 * made. The layer builds this object after its first layout and destroys it before its cards.
 */
#include "canvas/view/layer/NotebookCanvasCards.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/card/CanvasCardQuestionIndex.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/card/CanvasNodeCardPresentation.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/CanvasCardActions.h"
#include "canvas/view/layer/CanvasControlPlacement.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace tovan {

namespace {
// Reading order: top to bottom, then left to right.
bool readsBefore(const CanvasNodeLayout& a, const CanvasNodeLayout& b)
{
    // The heights are compared exactly: a card centred at (500, 100) comes before one at (0,
    // 100.5), although it lies further right. Cards with the same centre count as equal, so their
    // order among themselves is not fixed.
    return a.center.y != b.center.y ? a.center.y < b.center.y : a.center.x < b.center.x;
}
} // namespace

NotebookCanvasCards::NotebookCanvasCards(NotebookCanvasLayer& layer) : m_layer(layer)
{
    m_keyboard = new CanvasCardKeyboard(&layer, *this);
    // The keyboard is the connection's context, so the lambda and its captured pointer go when the
    // keyboard is deleted.
    QObject::connect(&layer, &NotebookCanvasLayer::arrangementChanged, m_keyboard.data(),
                     [this] { m_keyboard->refresh(); });
    // The layer's first layout sent its signal before this connection existed, so the first
    // refresh is made by hand.
    m_keyboard->refresh();
}

NotebookCanvasCards::~NotebookCanvasCards()
{
    // The keyboard reads its cards through this object and must not outlive it. Had the layer
    // deleted its child first, the QPointer would be null and this would do nothing.
    delete m_keyboard;
}

QList<QUuid> NotebookCanvasCards::cardOrder() const
{
    NotebookCanvasModel& model = m_layer.model();
    if (const std::optional<QUuid> expanded = model.expandedQuestionID()) {
        // An expanded question without a visible node gives an empty list, not the other cards.
        if (m_layer.visibleNodes().contains(*expanded))
            return {*expanded};
        return {};
    }
    QList<CanvasNodeLayout> nodes;
    nodes.reserve(m_layer.visibleNodes().size());
    for (const CanvasNodeLayout& node : m_layer.visibleNodes())
        nodes.append(node);
    std::sort(nodes.begin(), nodes.end(), &readsBefore);
    QList<QUuid> order;
    order.reserve(nodes.size());
    for (const CanvasNodeLayout& node : std::as_const(nodes))
        order.append(node.questionID);
    return order;
}

// Finds the card by the rule cardOrder sorts with, but in one walk without sorting. It is absent
// when no card is shown.
std::optional<QUuid> NotebookCanvasCards::firstCard() const
{
    if (const std::optional<QUuid> expanded = m_layer.model().expandedQuestionID())
        return m_layer.visibleNodes().contains(*expanded) ? expanded : std::nullopt;
    const QList<CanvasNodeLayout>& nodes = m_layer.visibleNodes().values();
    const auto first = std::min_element(nodes.cbegin(), nodes.cend(), &readsBefore);
    return first == nodes.cend() ? std::nullopt : std::optional<QUuid>(first->questionID);
}

bool NotebookCanvasCards::hasCards() const
{
    const std::optional<QUuid>& expanded = m_layer.model().expandedQuestionID();
    return expanded ? m_layer.visibleNodes().contains(*expanded) : !m_layer.visibleNodes().isEmpty();
}

// Must agree with the layer's shows(): ensureCard makes a missing card only for an id that passes
// the same test.
bool NotebookCanvasCards::containsCard(const QUuid& id) const
{
    const std::optional<QUuid>& expanded = m_layer.model().expandedQuestionID();
    return (!expanded || *expanded == id) && m_layer.visibleNodes().contains(id);
}

// The rectangle is built in canvas units, then mapped to view points. A node centred at (100, 50)
// and sized 200 by 80 gives (0, 10, 200, 80); at zoom 2 and offset (30, 5) that becomes (30, 25,
// 400, 160).
QRectF NotebookCanvasCards::cardViewRect(const QUuid& id) const
{
    QRectF scene;
    if (const CanvasNodeCard* card = m_layer.cardItem(id))
        scene = card->mapRectToScene(card->frameRect()); // where it is drawn, also while dragged
    else if (const auto node = m_layer.visibleNodes().constFind(id); node != m_layer.visibleNodes().cend())
        scene = QRectF(node->center.x - node->size.width() / 2, node->center.y - node->size.height() / 2,
                       node->size.width(), node->size.height());
    // An id with neither card nor node gives a null rectangle; mapped, it would carry the
    // viewport's offset as its position.
    return scene.isEmpty() ? QRectF() : m_layer.viewportTransform().mapRect(scene);
}

QGraphicsItem* NotebookCanvasCards::cardItem(const QUuid& id) const
{
    // Far from the view a question has no card yet: the keyboard coming onto it makes it.
    return m_layer.ensureCard(id);
}

QRectF NotebookCanvasCards::cardItemFrame(const QUuid& id) const
{
    if (const CanvasNodeCard* card = m_layer.cardItem(id))
        return card->frameRect();
    const auto node = m_layer.visibleNodes().constFind(id);
    if (node == m_layer.visibleNodes().cend())
        return {};
    // Item coordinates start at the card's centre, as the layer places each card on its node's
    // centre: 200 by 80 gives (-100, -40, 200, 80).
    return QRectF(-node->size.width() / 2, -node->size.height() / 2, node->size.width(), node->size.height());
}

double NotebookCanvasCards::cardCornerRadius(const QUuid& id) const
{
    const CanvasNodeCard* card = m_layer.cardItem(id);
    const bool expanded = card ? card->isExpanded() : m_layer.model().expandedQuestionID() == id;
    return expanded ? CanvasNodeCardPresentation::expandedCornerRadius : CanvasNodeCardPresentation::collapsedCornerRadius;
}

QString NotebookCanvasCards::cardName(const QUuid& id) const
{
    const CanvasQuestion* question = CanvasCardQuestionIndex::of(m_layer.model()).question(id);
    return question ? CanvasNodeCardPresentation::accessibleLabel(*question) : QString();
}

QString NotebookCanvasCards::cardDescription(const QUuid& id) const
{
    const CanvasQuestion* question = CanvasCardQuestionIndex::of(m_layer.model()).question(id);
    if (!question)
        return {};
    QStringList parts;
    const CanvasCardStatusBadge status = CanvasNodeCardPresentation::statusBadge(question->answerStatus);
    // The first of spoken label, tooltip and text that is not empty is used.
    parts << (!status.spokenLabel.isEmpty() ? status.spokenLabel : !status.toolTip.isEmpty() ? status.toolTip : status.text);
    // What the pills say, also of a card not made now.
    const CanvasNodeCard* card = m_layer.cardItem(id);
    const std::optional<CanvasNodeCardContent> content =
        card ? std::optional(card->content()) : CanvasNodeCard::contentOf(m_layer.model(), id);
    if (content) {
        for (const CanvasCardPill& pill : CanvasNodeCardPresentation::pills(*content))
            parts << (pill.spokenLabel.isEmpty() ? pill.label : pill.spokenLabel);
    }
    // Empty parts would otherwise be read as stray commas.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

bool NotebookCanvasCards::isCardSelected(const QUuid& id) const
{
    return m_layer.model().selectedQuestionID() == id;
}

// The opened card wins over the selected one. Whether the id is still shown is not checked here.
std::optional<QUuid> NotebookCanvasCards::preferredCard() const
{
    NotebookCanvasModel& model = m_layer.model();
    return model.expandedQuestionID() ? model.expandedQuestionID() : model.selectedQuestionID();
}

std::optional<QUuid> NotebookCanvasCards::cardFoldedInto(const QUuid& id) const
{
    CanvasCardQuestionIndex& index = CanvasCardQuestionIndex::of(m_layer.model());
    const CanvasQuestion* question = index.question(id);
    QSet<QUuid> seen; // a parent link that loops ends the walk
    // With A above B above C and A collapsed, C's walk passes the hidden B and returns A. A parent
    // missing from the index ends it with no result.
    while (question && question->parentId && !seen.contains(*question->parentId)) {
        const QUuid parent = *question->parentId;
        if (containsCard(parent))
            return parent;
        seen.insert(parent);
        question = index.question(parent);
    }
    return std::nullopt;
}

std::optional<CanvasCardButton> NotebookCanvasCards::cardButton(const QUuid& id) const
{
    // There is no anchor while a card is open, or when the question is hidden or has no children.
    const std::optional<QPointF> anchor = m_layer.junctionAnchor(id);
    if (!anchor)
        return std::nullopt;
    const bool collapsed = m_layer.state().collapsedBranchIDs().contains(id);
    const CanvasQuestion* question = CanvasCardQuestionIndex::of(m_layer.model()).question(id);
    const double r = canvasControlPlacement::junctionDiameter / 2;
    CanvasCardButton button;
    button.name = canvasControlPlacement::junctionAccessibilityLabel(collapsed, question ? question->questionText : QString());
    button.description = canvasControlPlacement::junctionHelpText(collapsed);
    button.expanded = !collapsed;
    // It keeps its size at every zoom: only its centre follows the viewport.
    const QPointF centre = m_layer.viewportTransform().map(*anchor);
    button.viewRect = QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    button.itemFrame = QRectF(-r, -r, 2 * r, 2 * r);
    button.cornerRadius = r;
    return button;
}

QGraphicsItem* NotebookCanvasCards::cardButtonItem(const QUuid& id) const
{
    return m_layer.ensureJunction(id);
}

// Items come topmost first, and those that are no junction are passed over, so a card drawn above
// a junction does not end the search.
std::optional<QUuid> NotebookCanvasCards::cardButtonAt(QPointF viewportPoint) const
{
    // A junction under the pointer is near the view, so it is made.
    for (QGraphicsItem* item : m_layer.items(viewportPoint.toPoint())) {
        if (const auto* junction = dynamic_cast<const CanvasBranchJunctionItem*>(item); junction && junction->isVisible())
            return junction->questionID();
    }
    return std::nullopt;
}

void NotebookCanvasCards::pressCardButton(const QUuid& id)
{
    // As a click on the junction: with the state it shows now.
    if (m_layer.hasJunction(id))
        m_layer.state().toggleBranchCollapse(id, m_layer.state().collapsedBranchIDs().contains(id));
}

void NotebookCanvasCards::activateCard(const QUuid& id)
{
    // A card that was never made is not made just for this: its question is selected through the
    // model instead.
    if (CanvasNodeCard* card = m_layer.cardItem(id))
        card->activate();
    else
        CanvasNodeCard::selectQuestion(m_layer.model(), id);
}

bool NotebookCanvasCards::takesCardKey(const QUuid& id, const QKeyEvent& key) const
{
    return key.key() == Qt::Key_Escape && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
           && m_layer.model().expandedQuestionID() == id;
}

bool NotebookCanvasCards::handleCardKey(const QUuid& id, const QKeyEvent& key)
{
    NotebookCanvasModel& model = m_layer.model();
    // The keypad flag is ignored because some platforms, macOS among them, set it on plain arrow
    // keys. Other modifiers leave the key unhandled.
    if (model.expandedQuestionID() != id || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int pressed = key.key();
    const bool arrow = pressed == Qt::Key_Left || pressed == Qt::Key_Right || pressed == Qt::Key_Up || pressed == Qt::Key_Down;
    if (pressed != Qt::Key_Escape && !arrow)
        return false;
    // Closed as a click beside it closes it: the card stays the chosen one and keeps the focus.
    model.setExpandedQuestionID(std::nullopt);
    if (arrow) {
        // The other cards are in reach once the canvas is laid out again: the arrow goes on then.
        QPointer<NotebookCanvasLayer> layer(&m_layer);
        // The zero timer lets the current key event finish first. If the focus has moved elsewhere
        // by then, the arrow is dropped.
        QTimer::singleShot(0, &m_layer, [layer, pressed] {
            if (!layer || !layer->hasFocus())
                return;
            QKeyEvent again(QEvent::KeyPress, pressed, Qt::NoModifier);
            // The repeated arrow does not come back into this branch: with no question expanded,
            // handleCardKey returns false at its first test. sendEvent delivers before returning,
            // so the event may live on the stack.
            QCoreApplication::sendEvent(layer.data(), &again);
        });
    }
    return true;
}

void NotebookCanvasCards::openCardMenu(const QUuid& id, const QPoint& globalPos)
{
    m_layer.cardActions().openContextMenu(id, globalPos);
}

void NotebookCanvasCards::panViewBy(QPointF delta)
{
    // An opened card keeps the place its focus gave it.
    if (m_layer.model().expandedQuestionID())
        return;
    CanvasViewport v = m_layer.state().viewport();
    // The offset is in screen points, so the delta is not divided by the zoom: 100 points at zoom
    // 2 move the view by 50 canvas units.
    v.offset.x += delta.x();
    v.offset.y += delta.y();
    // showViewport stops a running animation before starting this one, and jumps straight to the
    // target under reduced motion.
    m_layer.showViewport(v, true);
}

} // namespace tovan
