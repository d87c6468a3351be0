/*
 * Answers what the card keyboard asks about the map (which cards exist, their order, names, places
 * and neighbours) and carries out what its keys request. The answers are worked out on each call
 * from the view model's current layout, topics and presentation, so a placed concept counts even
 * while the canvas has no card for it. Selecting, collapsing and panning go back through the
 * model, whose layout and topic signals then make the keyboard refresh. The canvas is asked for
 * drawn cards and for the view transform, and it calls back here to learn which card to keep.
 */
#include "mindmap/view/MindMapCanvasCards.h"

#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapScreenContent.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapNodeView.h"

#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace tovan {

namespace {
namespace mindmapcanvascards {

// As the card draws its corners.
constexpr double cornerRadius = 10;

} // namespace mindmapcanvascards
} // namespace

MindMapCanvasCards::MindMapCanvasCards(MindMapCanvas& canvas, FirstPrinciplesMindMapViewModel& model,
                                       std::function<void(const QUuid&)> openCard, std::function<QDateTime()> now)
    : m_canvas(canvas), m_model(model), m_openCard(std::move(openCard)), m_now(std::move(now))
{
    // The keyboard is also the context object of the connections below, so they end when it is
    // deleted.
    m_keyboard = new CanvasCardKeyboard(&canvas, *this);
    // The focused card keeps its card (and the ring on it) while the view goes elsewhere.
    canvas.setKeptCard([this]() -> std::optional<QUuid> {
        // The canvas can call this at any time it updates its cards, so a keyboard that is gone
        // counts as no current card.
        return m_keyboard ? m_keyboard->currentCard() : std::nullopt;
    });
    using VM = FirstPrinciplesMindMapViewModel;
    // After the canvas has moved its cards for the same change.
    for (auto signal : {&VM::layoutChanged, &VM::topicsChanged})
        QObject::connect(&model, signal, m_keyboard.data(), [this] { m_keyboard->refresh(); });
    // The signals report later changes; a map already laid out by now needs this first refresh.
    m_keyboard->refresh();
}

MindMapCanvasCards::~MindMapCanvasCards()
{
    // The canvas holds a callback that captures this object, so it is cleared before the object
    // goes away.
    m_canvas.setKeptCard({});
    delete m_keyboard;
}

// Without a parent this returns the roots. The result runs top to bottom, which the arrow keys in
// cardNeighbour depend on.
QList<QUuid> MindMapCanvasCards::placedChildren(const std::optional<QUuid>& parent) const
{
    const MindMapLayout& layout = m_model.layout();
    QList<QUuid> children;
    if (parent) {
        for (const CanvasPrinciple& child : m_model.children(*parent)) {
            const auto point = layout.points.constFind(child.id);
            // The model can list children that the layout has not placed; they are left out, as
            // are those placed under another parent.
            if (point != layout.points.cend() && point->parentID == parent)
                children.append(child.id);
        }
    } else {
        for (auto it = layout.points.cbegin(); it != layout.points.cend(); ++it)
            if (!it->parentID)
                children.append(it.key());
    }
    std::sort(children.begin(), children.end(), [&layout](const QUuid& a, const QUuid& b) {
        return layout.points.value(a).anchor.y < layout.points.value(b).anchor.y;
    });
    return children;
}

QList<QUuid> MindMapCanvasCards::cardOrder() const
{
    const MindMapLayout& layout = m_model.layout();
    // Parent first, then its children top to bottom: the tree as it reads, without recursion.
    QHash<QUuid, QList<QUuid>> children;
    QList<QUuid> roots;
    for (auto it = layout.points.cbegin(); it != layout.points.cend(); ++it) {
        if (!m_model.findTopic(it.key()))
            continue;
        // A concept whose parent is not placed starts a tree of its own, so it still gets a
        // position in the order.
        if (it->parentID && layout.points.contains(*it->parentID))
            children[*it->parentID].append(it.key());
        else
            roots.append(it.key());
    }
    // Each card's place is read once before a sort: read in every comparison, ten thousand children
    // under one parent took longer than the rest of the order.
    struct Placed {
        double y;
        double x;
        QUuid id;
    };
    std::vector<Placed> placed;
    // Sorts by y, then by x for equal heights. The lookup is dereferenced unchecked, so every id
    // passed in must come from the layout's points.
    const auto byRow = [&layout, &placed](QList<QUuid>& ids) {
        placed.clear();
        placed.reserve(ids.size());
        for (const QUuid& id : std::as_const(ids)) {
            const CanvasWorldPoint& at = layout.points.constFind(id)->anchor;
            placed.push_back({at.y, at.x, id});
        }
        std::sort(placed.begin(), placed.end(),
                  [](const Placed& a, const Placed& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        for (size_t i = 0; i < placed.size(); ++i)
            ids[qsizetype(i)] = placed[i].id;
    };
    byRow(roots);
    QList<QUuid> order;
    order.reserve(layout.points.size());
    // Taken from the end, so lists go on reversed. With roots A, B and A's children A1, A2, the
    // stack starts as B, A; taking A leaves B, A2, A1, and the order becomes A, A1, A2, B.
    QList<QUuid> stack(roots.crbegin(), roots.crend());
    QSet<QUuid> seen;
    while (!stack.isEmpty()) {
        const QUuid id = stack.takeLast();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        order.append(id);
        QList<QUuid> below = children.value(id);
        byRow(below);
        for (auto it = below.crbegin(); it != below.crend(); ++it)
            stack.append(*it);
    }
    return order;
}

bool MindMapCanvasCards::hasCards() const
{
    return !m_model.layout().points.isEmpty();
}

bool MindMapCanvasCards::containsCard(const QUuid& id) const
{
    return m_model.layout().points.contains(id) && m_model.findTopic(id);
}

QRectF MindMapCanvasCards::cardViewRect(const QUuid& id) const
{
    if (m_canvas.card(id))
        return m_canvas.cardRect(id); // where it is drawn, also while it moves
    const auto point = m_model.layout().points.constFind(id);
    if (point == m_model.layout().points.cend())
        return {};
    // The anchor is the middle of the card's left edge: an anchor at (50, 100) gives a rectangle
    // starting at x 50 and centred on y 100. The scene is in world units, so the view transform
    // turns it into view points.
    const QRectF world(point->anchor.x, point->anchor.y - MindMapNodeView::height / 2, MindMapNodeView::width,
                       MindMapNodeView::height);
    return m_canvas.transform().mapRect(world);
}

QGraphicsItem* MindMapCanvasCards::cardItem(const QUuid& id) const
{
    // Far from the view a concept has no card yet: the keyboard coming onto it makes it.
    return m_canvas.ensureCard(id);
}

// In the card item's own coordinates, hence the origin at zero and the same frame for every card.
QRectF MindMapCanvasCards::cardItemFrame(const QUuid&) const
{
    return QRectF(0, 0, MindMapNodeView::width, MindMapNodeView::height);
}

double MindMapCanvasCards::cardCornerRadius(const QUuid&) const
{
    return mindmapcanvascards::cornerRadius;
}

QString MindMapCanvasCards::cardName(const QUuid& id) const
{
    const std::optional<CanvasPrinciple> topic = m_model.topic(id);
    if (!topic)
        return {};
    // The learning state depends on the time, so the clock is read anew for each name.
    const PrincipleEvidenceState state = m_model.evidenceProjection(id, m_now()).state;
    return mindMapNode::accessibilityLabel(topic->title, state, m_model.gap(id).has_value());
}

QString MindMapCanvasCards::cardDescription(const QUuid&) const
{
    return hint();
}

bool MindMapCanvasCards::isCardSelected(const QUuid& id) const
{
    return m_model.presentation().selectedNodeID == id;
}

// No value means there is nothing to expand. Otherwise a single hidden descendant is enough to
// report the card as collapsed.
std::optional<bool> MindMapCanvasCards::cardExpanded(const QUuid& id) const
{
    if (!m_model.hasChildren(id))
        return std::nullopt;
    return m_model.hiddenDescendantCount(id) < 1;
}

std::optional<QUuid> MindMapCanvasCards::preferredCard() const
{
    return m_model.presentation().selectedNodeID;
}

// Left on a root and Right on a concept without placed children return the concept itself, while
// Up and Down past the ends return nothing.
std::optional<QUuid> MindMapCanvasCards::cardNeighbour(const QUuid& id, int key) const
{
    const auto point = m_model.layout().points.constFind(id);
    if (point == m_model.layout().points.cend())
        return std::nullopt;
    switch (key) {
    // Across levels only along the tree: a root has nothing to its left, a leaf nothing to its right.
    case Qt::Key_Left: return point->parentID.value_or(id);
    case Qt::Key_Right: {
        const QList<QUuid> children = placedChildren(id);
        return children.isEmpty() ? id : children.first();
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // A root has no parent, so its siblings are the other roots.
        const QList<QUuid> siblings = placedChildren(point->parentID);
        // With siblings A, B, C and B at index 1, Up gives 0 (A) and Down gives 2 (C); Up from A
        // gives -1, which the range check turns into no neighbour.
        const qsizetype at = siblings.indexOf(id) + (key == Qt::Key_Up ? -1 : 1);
        if (at < 0 || at >= siblings.size())
            return std::nullopt;
        return siblings.at(at);
    }
    default: return std::nullopt;
    }
}

bool MindMapCanvasCards::handleCardKey(const QUuid& id, const QKeyEvent& key)
{
    // Right on a collapsed concept opens its branch; the next Right goes in.
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Arrow keys can carry the keypad modifier, so it is ignored. An empty optional does not equal
    // false, so a childless concept is not toggled and the key is left unhandled.
    if (plain && key.key() == Qt::Key_Right && cardExpanded(id) == false) {
        toggleCard(id);
        return true;
    }
    return false;
}

void MindMapCanvasCards::activateCard(const QUuid& id)
{
    // Selected first, so the callback already finds the concept selected in the model.
    m_model.select(id);
    if (m_openCard)
        m_openCard(id);
}

void MindMapCanvasCards::toggleCard(const QUuid& id)
{
    m_model.toggleCollapsed(id, false);
}

void MindMapCanvasCards::panViewBy(QPointF delta)
{
    // Starts from the model's viewport, not the one being drawn, so quick pans add up: two steps
    // of 40 from an offset of 100 reach 180 even while the first still eases.
    CanvasViewport v = m_model.viewport();
    v.offset.x += delta.x();
    v.offset.y += delta.y();
    // Must come before setViewport, as it applies to the next viewport change.
    m_canvas.easeNextViewportChange();
    m_model.setViewport(v);
    m_model.schedulePresentationSave();
}

} // namespace tovan
