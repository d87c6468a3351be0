/*
 * Shows the notebook's linked files and the workspace files that can still be added, as a floating
 * card over a backdrop that closes on an outside press. The switcher owns a painted frame, the
 * frame holds the files panel, and the panel fills its layout with clickable rows. Hover and the
 * open flag live in the reader view's presentation: rows and backdrop write them there instead of
 * keeping their own copy. Choosing a row clears the open flag first, then calls the view's
 * selectSource or linkSource callback. When the view's inputs change, refresh() has to run to
 * rebuild the rows and fit the frame around them.
 */
#include "sources/view/reader/SourceFileSwitcher.h"

#include "sources/model/SourceReaderScreenRules.h"
#include "sources/model/SourceSwitcherArrow.h"
#include "sources/view/reader/SourceReaderKindTile.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace rules = sourcereaderscreen;

// ---- Row --------------------------------------------------------------------------------------------

SourceFileRow::SourceFileRow(SourceReaderView& view, Role role, QUuid id, QString title, SourceKind kind, bool current,
                             QWidget* parent)
    : QAbstractButton(parent), m_view(view), m_role(role), m_id(id), m_title(std::move(title)), m_kind(kind),
      m_current(current), m_hover(new HoverProgress(this, 120))
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    setAccessibleDescription(rules::kindLabel(kind));
    // Tab can reach the row, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
    // The 26-point tile at y 7 leaves 7 points above and below it in the 40-point row. paintEvent
    // derives its text position from the same 10-point inset and 26-point width, so these numbers
    // change together.
    auto* tile = new SourceReaderKindTile(26, this);
    tile->setKind(kind);
    tile->move(10, 7);
}

// Hover is decided by file id in the shared presentation, so a row built anew for the same file
// still answers correctly.
bool SourceFileRow::isHovered() const { return m_view.presentation().hoveredSourceSwitcherID == m_id; }

// Hands the shared hover state to the fade. The enter and leave handlers write only the
// presentation, so the tint does not move until this is called.
void SourceFileRow::followHover()
{
    m_hover->setHovered(isHovered());
}

double SourceFileRow::hoverProgress() const
{
    return m_hover->progress();
}

void SourceFileRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()), 6);
    // The hover grey takes over from the current row's green as it comes in.
    const double hover = m_hover->progress();
    // The two tints cross-fade: at a progress of 0.25 the green is drawn at 0.075 × 0.75, about
    // 0.056, and the grey at 0.10 × 0.25 = 0.025.
    if (m_role == Role::linked && m_current && hover < 1)
        p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::color(SemanticColor::green), 0.075 * (1 - hover)));
    if (hover > 0)
        p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.10 * hover));

    // Inset 10, tile 26 and gap 9 put the text at 45; the mark's inset 10, its 11 points and a gap
    // of 8 take 29 on the right. A 288-point row leaves 288 - 45 - 29 = 214 for text, and the
    // clamp covers rows narrower than 74.
    const int textLeft = 10 + 26 + 9;
    const int trailingRoom = 10 + 11 + 8;
    const int textWidth = std::max(0, width() - textLeft - trailingRoom);
    const QFont titleFont = TovanFonts::font(12.5, FontWeight::medium);
    const QFont kindFont = TovanFonts::font(10.5);
    const QFontMetrics tm(titleFont), km(kindFont);
    // Title and kind label are centred as one block with 2 points between them, so a change of
    // either font keeps the pair centred.
    const int block = tm.height() + 2 + km.height();
    const int top = (height() - block) / 2;
    p.setPen(TovanPalette::label());
    p.setFont(titleFont);
    p.drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(m_title, Qt::ElideRight, textWidth));
    p.setFont(kindFont);
    p.drawText(QRect(textLeft, top + tm.height() + 2, textWidth, km.height()), Qt::AlignLeft | Qt::AlignVCenter,
               rules::kindLabel(m_kind));
    const QRectF mark(width() - 10 - 11, (height() - 11) / 2.0, 11, 11);
    // A linked row that is not current gets no mark, but its room stays reserved, so titles elide
    // at the same width in both sections.
    if (m_role == Role::linked && m_current)
        TovanSymbols::paint(&p, mark, QStringLiteral("checkmark"), TovanPalette::color(SemanticColor::green));
    else if (m_role == Role::workspace)
        TovanSymbols::paint(&p, mark, QStringLiteral("arrow.right"), TovanPalette::label());
}

void SourceFileRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_view.updatePresentation([id = m_id](SourceReaderPresentation& s) { s.hoveredSourceSwitcherID = id; });
}

void SourceFileRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Qt sends the old row's leave before the next row's enter, so clearing without comparing ids
    // does not wipe the new hover.
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredSourceSwitcherID.reset(); });
}

// ---- Panel ------------------------------------------------------------------------------------------

NotebookFilesPanel::NotebookFilesPanel(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    rebuild();
}

void NotebookFilesPanel::addSectionHeader(const QString& title)
{
    auto* label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    QFont f = TovanFonts::font(9, FontWeight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(f);
    label->setContentsMargins(10, 5, 10, 3);
    label->setProperty("tovanFilesSection", true);
    schemeInk::follow(label, QPalette::WindowText, SemanticColor::label);
    m_layout->addWidget(label);
}

// Discards the whole content and builds both sections from the view's present inputs. Rows hold
// copies of title, kind and current flag, so a later change of inputs shows only after another
// call.
void NotebookFilesPanel::rebuild()
{
    // takeAt() gives up the layout item but not its widget, which stays a child until the deferred
    // delete runs. Hiding it keeps it from showing among the new rows, and the delay keeps a row
    // alive if the rebuild was reached from its own click.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const SourceReaderViewInputs& in = m_view.inputs();
    const QUuid current = m_view.model().sourceID();
    addSectionHeader(QStringLiteral("IN THIS NOTEBOOK"));
    m_layout->addSpacing(5);
    if (in.sources.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No files are linked to this notebook yet."), this);
        empty->setTextFormat(Qt::PlainText);
        empty->setFont(TovanFonts::font(TextStyle::caption));
        empty->setContentsMargins(12, 0, 12, 10);
        empty->setWordWrap(true);
        schemeInk::follow(empty, QPalette::WindowText, SemanticColor::label);
        m_layout->addWidget(empty);
    }
    // Lets the click handlers notice that the reader view has gone, including between closing the
    // switcher and calling the callback.
    QPointer<SourceReaderView> view(&m_view);
    for (const CanvasSourceSummary& s : in.sources) {
        auto* row = new SourceFileRow(m_view, SourceFileRow::Role::linked, s.id, s.title,
                                      rules::linkedSourceKind(s, in.workspaceSources), s.id == current, this);
        connect(row, &QAbstractButton::clicked, this, [view, id = s.id] {
            if (!view)
                return;
            view->updatePresentation([](SourceReaderPresentation& p) { p.sourceSwitcherPresented = false; });
            // A click on the file already open just closes the switcher. The callback may be
            // unset, so it is tested before the call.
            if (view && id != view->model().sourceID() && view->inputs().selectSource)
                view->inputs().selectSource(id);
        });
        m_layout->addWidget(row);
    }
    // With nothing to add, the divider and second header are left out as well; otherwise the first
    // shownAddableSources entries are taken in the order returned.
    const QList<SourceDirectoryItem> addable = rules::addableWorkspaceSources(in.sources, in.workspaceSources);
    if (!addable.isEmpty()) {
        auto* divider = new QFrame(this);
        divider->setFixedHeight(7);
        // The divider draws nothing itself: PanelFrame finds it by this property and paints the
        // line.
        divider->setProperty("tovanFilesDivider", true);
        m_layout->addWidget(divider);
        addSectionHeader(QStringLiteral("ADD FROM WORKSPACE"));
        for (qsizetype i = 0; i < std::min<qsizetype>(addable.size(), rules::shownAddableSources); ++i) {
            const SourceDirectoryItem& item = addable.at(i);
            auto* row = new SourceFileRow(m_view, SourceFileRow::Role::workspace, item.id, item.readableTitle(),
                                          sourceKind::infer(item.mimeType, item.storagePath, item.title), false, this);
            connect(row, &QAbstractButton::clicked, this, [view, id = item.id] {
                if (!view)
                    return;
                view->updatePresentation([](SourceReaderPresentation& p) { p.sourceSwitcherPresented = false; });
                // The click does not move the row to the upper section; that takes a rebuild with
                // inputs that list the file as linked.
                if (view && view->inputs().linkSource)
                    view->inputs().linkSource(id);
            });
            m_layout->addWidget(row);
        }
    }
    // A child added to a shown panel shows only on the next turn: until then the panel would take
    // its size without its rows and keep it.
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* w = m_layout->itemAt(i)->widget())
            w->setVisible(true);
    adjustSize();
}

// Walks the layout rather than the children, because rows replaced by rebuild() remain children
// until their deferred delete. Spacing items have no widget, and casting null gives null.
QList<SourceFileRow*> NotebookFilesPanel::rows() const
{
    QList<SourceFileRow*> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto* row = qobject_cast<SourceFileRow*>(m_layout->itemAt(i)->widget()))
            out.append(row);
    return out;
}

// Dividers and spacings match neither cast and are skipped. Row titles come back in full, not as
// elided on screen.
QStringList NotebookFilesPanel::shownTexts() const
{
    QStringList out;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* w = m_layout->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        else if (auto* row = qobject_cast<SourceFileRow*>(w))
            out << row->title();
    }
    return out;
}

// ---- Switcher ---------------------------------------------------------------------------------------

namespace fileSwitcherDetail {
// The panel's rounded, bordered card; the panel sits inside its 6-point padding.
class PanelFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-point inset centres the 1-point border on pixels and keeps it inside the
        // widget.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
        p.fillPath(shape, TovanPalette::windowBackground());
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.10), 1));
        p.drawPath(shape);
        // Dividers between the sections.
        for (QObject* child : children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w)
                continue;
            for (QObject* inner : w->children()) {
                auto* d = qobject_cast<QWidget*>(inner);
                if (d && d->property("tovanFilesDivider").toBool()) {
                    const QPoint at = d->mapTo(this, QPoint(0, d->height() / 2));
                    p.fillRect(QRectF(at.x(), at.y(), d->width(), 1), TovanPalette::separator());
                }
            }
        }
    }
};
} // namespace fileSwitcherDetail

SourceFileSwitcher::SourceFileSwitcher(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    new ModalFocusScope(this); // Tab stays inside while it shows
    setAccessibleName(QString());
    m_frame = new fileSwitcherDetail::PanelFrame(this);
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(6, 6, 6, 6);
    m_panel = new NotebookFilesPanel(view, m_frame);
    layout->addWidget(m_panel);
}

QRect SourceFileSwitcher::panelRect() const { return m_frame->geometry(); }

// The rows come first, because the frame's height is taken from them once its width is fixed.
void SourceFileSwitcher::refresh()
{
    m_panel->rebuild();
    m_frame->setFixedWidth(panelWidth);
    m_frame->adjustSize();
    // The handler does not read its argument, so a null event simply reuses its placement code.
    resizeEvent(nullptr);
    // Arrow and shadow are painted by this widget outside the frame, so a new frame height needs a
    // repaint here too.
    update();
}

// Keeps the frame at a fixed distance from the right edge: at a width of 1000 it starts at 1000 -
// 55 - 300 = 645 and ends at 945.
void SourceFileSwitcher::resizeEvent(QResizeEvent*)
{
    m_frame->setFixedWidth(panelWidth);
    m_frame->adjustSize();
    m_frame->move(width() - panelTrailing - panelWidth, panelTop);
}

void SourceFileSwitcher::paintEvent(QPaintEvent*)
{
    // The arrow that points up at the switch button, standing on the panel's top edge.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect panel = m_frame->geometry();
    TovanShadow::paintRoundedRect(p, QRectF(panel), 14, QColor(0, 0, 0, int(0.12 * 255)), 12, QPointF(0, 5));
    // QRect's right edge is one less than left plus width, so 1 is added to reach the true corner.
    // With that corner at (945, 53) the arrow spans x 877 to 895 and y 43 to 53, its base on the
    // panel's top.
    const QPointF corner = panel.topRight() + QPointF(1, 0);
    const QRectF arrow(corner.x() - 50 - 18, corner.y() - 10, 18, 10);
    p.fillPath(sourceSwitcherArrow::filled(arrow), TovanPalette::windowBackground());
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.075), 1));
    p.drawPath(sourceSwitcherArrow::outline(arrow));
}

void SourceFileSwitcher::mousePressEvent(QMouseEvent* event)
{
    // Outside the panel a click only closes the switcher; the header under it gets nothing.
    event->accept();
    // Presses that the frame's children leave unhandled, such as on a section header or the
    // padding, bubble up to here and must not close the switcher.
    if (m_frame->geometry().contains(event->position().toPoint()))
        return;
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherPresented = false; });
}

} // namespace tovan
