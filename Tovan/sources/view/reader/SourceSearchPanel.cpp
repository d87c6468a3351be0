/*
 * Shows the search mode of the sidebar: a text field with a clear button above a stack of four
 * faces, chosen from the model's query, its search state and the number of results. Typing and
 * clearing write to the model, and refresh() reads the model back into the field, the face and the
 * list; the panel connects to no model signal itself, so refresh() has to be called after the
 * model changes. The hovered card and the revealed count live in the screen's presentation, which
 * syncPresentation() carries into the cards. A marker row behind the last revealed card asks for
 * more when it comes on screen.
 */
#include "sources/view/reader/SourceSearchPanel.h"

#include "sources/model/SourceReaderSidebarRules.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace side = sourcereadersidebar;

namespace sourcesearchpanel_detail {

// The field's card: the text background in a rounded rectangle with a faint outline.
class FieldRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel outline on pixel centres, inside the widget's
        // edge.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11);
        p.fillPath(shape, TovanPalette::textBackground());
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.12), 1));
        p.drawPath(shape);
    }
};

// The clear button: "xmark" on a faint circle.
class ClearButton : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(21, 21);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Clear search"));
        applyPointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.1));
        p.drawEllipse(QRectF(rect()));
        TovanSymbols::paint(&p, QRectF(6.5, 6.5, 8, 8), QStringLiteral("xmark"), TovanPalette::secondaryLabel());
    }
};

// The light scheme's yellow is used in both schemes; at 0.42 opacity the card's fill still shows
// through behind the letters.
const QColor markColor() { return TovanPalette::withAlpha(TovanPalette::color(SemanticColor::yellow, ColorScheme::light), 0.42); }

} // namespace sourcesearchpanel_detail

using namespace sourcesearchpanel_detail;

// ---- Result card ------------------------------------------------------------------------------------

SearchResultCard::SearchResultCard(const SourceReaderSearchResult& result, const QString& query, QWidget* parent)
    : SidebarCard(parent), m_id(result.id)
{
    QFont label = TovanFonts::font(9.5, FontWeight::semibold);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_page = SidebarParagraph(side::searchPageLabel(result.pageNumber), label, 1);
    // The marks are UTF-16 ranges into this same excerpt. SidebarParagraph swaps line feeds for
    // line separators one for one, so the ranges still fit its text.
    m_excerpt = SidebarParagraph(result.excerpt, TovanFonts::font(12), 4, 1.5, side::excerptMarks(result.excerpt, query),
                                 markColor());
    setAccessibleName(result.excerpt);
}

// Must add up the same offsets that paintContent() uses: 13 on either side, 12 above and below, 7
// between the paragraphs. At width 280 the text gets 254; a label 12 high and an excerpt 60 high
// give 12 + 12 + 7 + 60 + 12 = 103.
double SearchResultCard::contentHeight(double width) const
{
    const double inner = width - 26;
    return 12 + m_page.height(inner) + 7 + m_excerpt.height(inner) + 12;
}

void SearchResultCard::paintContent(QPainter& p)
{
    const double inner = width() - 26;
    m_page.paint(p, QPointF(13, 12), inner, TovanPalette::tertiaryLabel());
    m_excerpt.paint(p, QPointF(13, 12 + m_page.height(inner) + 7), inner, TovanPalette::label());
}

// ---- Panel ------------------------------------------------------------------------------------------

SourceSearchPanel::SourceSearchPanel(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* fieldHolder = new QWidget(this);
    auto* holder = new QHBoxLayout(fieldHolder);
    holder->setContentsMargins(12, 12, 46, 10);
    m_fieldRow = new FieldRow(fieldHolder);
    m_fieldRow->setFixedHeight(38);
    auto* row = new QHBoxLayout(m_fieldRow);
    row->setContentsMargins(14, 0, 7, 0);
    row->setSpacing(6);
    auto* glass = new QLabel(m_fieldRow);
    glass->setObjectName(QStringLiteral("searchSymbol"));
    schemeInk::followSymbol(glass, QStringLiteral("magnifyingglass"), SemanticColor::secondaryLabel, 12);
    row->addWidget(glass);
    m_field = new QLineEdit(m_fieldRow);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(QStringLiteral("Search this file"));
    m_field->setFrame(false);
    m_field->setFont(TovanFonts::font(12.5));
    // FieldRow draws the card around the field, so the native macOS focus ring is turned off and
    // the field's own base is made transparent below.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fp = m_field->palette();
    fp.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fp);
    row->addWidget(m_field, 1);
    m_clear = new ClearButton(m_fieldRow);
    row->addWidget(m_clear);
    holder->addWidget(m_fieldRow);
    column->addWidget(fieldHolder);

    m_faces = new QStackedWidget(this);
    m_typeMore = new ContentUnavailableView(QStringLiteral("Type at least two characters"),
                                            QStringLiteral("text.magnifyingglass"), QString(), m_faces);
    m_faces->addWidget(m_typeMore);
    m_searching = new QWidget(m_faces);
    auto* searching = new QVBoxLayout(m_searching);
    searching->addStretch(1);
    searching->addWidget(new TovanActivitySpinner(TovanActivitySpinner::Size::small, m_searching), 0, Qt::AlignHCenter);
    auto* searchingLabel = new QLabel(QStringLiteral("Searching locally…"), m_searching);
    searchingLabel->setObjectName(QStringLiteral("searchingLabel"));
    searchingLabel->setTextFormat(Qt::PlainText);
    searchingLabel->setFont(TovanFonts::font(TextStyle::callout));
    searching->addWidget(searchingLabel, 0, Qt::AlignHCenter);
    searching->addStretch(1);
    m_faces->addWidget(m_searching);
    m_noResults = new ContentUnavailableView(QStringLiteral("No results"), QStringLiteral("magnifyingglass"), QString(), m_faces);
    m_faces->addWidget(m_noResults);
    m_resultsFace = new QWidget(m_faces);
    auto* results = new QVBoxLayout(m_resultsFace);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    m_count = new QLabel(m_resultsFace);
    m_count->setObjectName(QStringLiteral("searchCountLine"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(TovanFonts::font(11));
    m_count->setContentsMargins(16, 0, 16, 9);
    schemeInk::follow(m_count, QPalette::WindowText, SemanticColor::secondaryLabel);
    results->addWidget(m_count);
    m_list = new SidebarScrollArea(m_resultsFace);
    m_list->column()->setMargins(QMargins(12, 0, 12, 12));
    m_list->column()->setSpacing(8);
    // The column calls this on every layout pass for the built rows in view. The marker's key
    // carries the revealed count it was made for, so a marker left from an earlier count does not
    // match and asks for nothing.
    m_list->column()->rowOnScreen = [this](const QString& key) {
        if (key == side::searchSentinelID(m_view.presentation().visibleSearchResultCount))
            reveal(key);
    };
    results->addWidget(m_list, 1);
    m_faces->addWidget(m_resultsFace);
    column->addWidget(m_faces, 1);

    m_field->installEventFilter(this);
    // textEdited, unlike textChanged, is not emitted by setText(), so refresh() can write the
    // model's query into the field without sending it back to the model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_view.model().setSearchQuery(text); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_view.model().clearSearch(); });
    connect(&view, &SourceReaderView::searchFocusRequested, this, [this] { focusField(); });
    // Comes last because refresh() needs the field, the faces and the list to exist.
    refresh();
}

bool SourceSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The screen's field follows where the keyboard focus really is.
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        m_view.updatePresentation([focused](SourceReaderPresentation& s) { s.searchFocused = focused; });
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the flag directly as well, because setFocus() sends no FocusIn while the window is inactive
// or when the field already has the focus, and the event filter would then report nothing.
void SourceSearchPanel::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.searchFocused = true; });
}

QWidget* SourceSearchPanel::currentFace() const { return m_faces->currentWidget(); }

// Returns the cards built so far, in row order. The cast leaves out the marker row, which is a
// plain QWidget.
QList<SearchResultCard*> SourceSearchPanel::builtCards() const
{
    QList<SearchResultCard*> out;
    for (QWidget* w : m_list->column()->builtRows())
        if (auto* card = qobject_cast<SearchResultCard*>(w))
            out.append(card);
    return out;
}

void SourceSearchPanel::refresh()
{
    const SourceReaderModel& m = m_view.model();
    const QString& query = m.searchQuery();
    // setText() moves the cursor to the end and drops the undo history, so it is skipped when the
    // text already matches; otherwise typing in the middle of a word would throw the cursor to the
    // end.
    if (m_field->text() != query)
        m_field->setText(query);
    m_clear->setVisible(!query.isEmpty());

    const QList<SourceReaderSearchResult>& all = m.searchResults();
    // Page progress counts for PDFs alone. With 3 of 10 pages read the search may still find more,
    // so searchFace() is told that reading goes on; at 10 of 10, or without progress, it is not.
    const auto read = m.contentKind() == SourceKind::pdf ? m.pdfPagesRead() : std::nullopt;
    const bool stillReading = read && read->first < read->second;
    switch (side::searchFace(query, m.searchState(), all.size(), stillReading)) {
    case side::SearchFace::typeMore: m_faces->setCurrentWidget(m_typeMore); break;
    case side::SearchFace::searching: m_faces->setCurrentWidget(m_searching); break;
    case side::SearchFace::noResults: m_faces->setCurrentWidget(m_noResults); break;
    case side::SearchFace::results: m_faces->setCurrentWidget(m_resultsFace); break;
    }
    // The list and the m_shown values stay as they were while another face shows; the comparisons
    // below bring them up to date when results appear again.
    if (m_faces->currentWidget() != m_resultsFace)
        return;

    // The presentation's count may exceed the number of results: a count of 5 shows 5 of 12
    // results, but 3 of 3.
    const qsizetype visible = std::min<qsizetype>(all.size(), m_view.presentation().visibleSearchResultCount);
    // Set before the early return below, since the pages read can advance while the results stay
    // the same.
    m_count->setText(read ? side::searchCountLine(all.size(), visible, read->first, read->second)
                          : side::searchCountLine(all.size(), visible));
    // m_shownVisible starts at -1, which matches no real count, so the first pass with results
    // gets through to building the rows.
    if (all == m_shownResults && query == m_shownQuery && visible == m_shownVisible)
        return;
    SidebarLazyColumn* column = m_list->column();
    // New results or a new query draw every card anew; more of the same results keep the built ones.
    if (all != m_shownResults || query != m_shownQuery) {
        // setRows() keeps the widgets of keys it already knows without running the builder for
        // them. Emptying the column first makes sure that a result id seen before does not bring
        // back a card with an old excerpt or old marks.
        column->setRows({}, {}, 0);
        m_list->verticalScrollBar()->setValue(0);
    }
    // Stored before setRows() below, because that call lays the column out at once and the builder
    // reads m_shownResults.
    m_shownResults = all;
    m_shownQuery = query;
    m_shownVisible = visible;
    QStringList keys;
    keys.reserve(visible + 1);
    for (qsizetype i = 0; i < visible; ++i)
        keys.append(all.at(i).id);
    // The marker is added while results remain hidden: 5 of 12 gives six keys, 12 of 12 gives
    // twelve and no marker.
    if (visible < all.size())
        keys.append(side::searchSentinelID(visible));
    QPointer<SourceSearchPanel> self(this);
    // Called by the column when a row comes near the viewport, so it may run long after refresh()
    // has returned. Indexes below `visible` are cards; the one at `visible` is the marker.
    column->setRows(keys, [self, visible](qsizetype index, QWidget* parent) -> QWidget* {
        if (index >= visible) {
            auto* sentinel = new QWidget(parent);
            sentinel->setObjectName(side::searchSentinelID(visible));
            sentinel->setFixedHeight(1);
            return sentinel;
        }
        const SourceReaderModel& model = self->m_view.model();
        const SourceReaderSearchResult& result = self->m_shownResults.at(index);
        auto* card = new SearchResultCard(result, model.searchQuery(), parent);
        // Copied, because the card's callbacks outlive this reference into m_shownResults, which a
        // later refresh() replaces.
        const QString id = result.id;
        SourceReaderView* view = &self->m_view;
        // The card does not change its own look here: the id goes into the presentation, and
        // syncPresentation() sets the look of the built cards from it.
        card->hoverChanged = [view, id](bool entered) {
            view->updatePresentation([&](SourceReaderPresentation& s) {
                if (entered)
                    s.hoveredSearchResultID = id;
                else
                    s.hoveredSearchResultID.reset();
            });
        };
        // The index stays right for a kept card, since cards survive a refresh only while results
        // and query are unchanged, and revealing more appends behind them.
        card->clicked = [view, index] { view->model().selectSearchResult(index); };
        // A card can be built while its id is already the hovered one, so it takes the look at
        // once rather than at the next sync.
        card->setHovered(view->presentation().hoveredSearchResultID == id);
        return card;
    }, 80);
}

// Asks for the next batch of results. The column may report the same marker on several layout
// passes before the timer fires; m_revealPending lets one request through.
void SourceSearchPanel::reveal(const QString& sentinel)
{
    if (m_revealPending == sentinel)
        return;
    m_revealPending = sentinel;
    // Next turn: the sentinel's own placing is still running.
    QTimer::singleShot(0, this, [this, sentinel] {
        // Cleared before refresh(), whose layout pass can report the next marker and start a new
        // request; clearing afterwards would wipe that request's mark.
        m_revealPending.clear();
        const qsizetype visible = m_view.presentation().visibleSearchResultCount;
        // The count may have changed between the request and this turn, for example through a new
        // search; the marker then belongs to an old list and the request is dropped.
        if (sentinel != side::searchSentinelID(visible))
            return;
        const qsizetype total = m_view.model().searchResults().size();
        m_view.updatePresentation([&](SourceReaderPresentation& s) { s.visibleSearchResultCount = int(side::revealedCount(total, visible)); });
        // If the presentation change has already led to a refresh, this call finds nothing new and
        // returns early.
        refresh();
    });
}

// Applies a changed presentation to the built cards; an unset hovered id equals no card's id, so
// it clears them all. The rows are redone only if the clamped count differs from what is shown:
// with 12 results and 10 shown, a count put back to 5 causes a refresh.
void SourceSearchPanel::syncPresentation()
{
    const std::optional<QString>& hovered = m_view.presentation().hoveredSearchResultID;
    for (SearchResultCard* card : builtCards())
        card->setHovered(hovered == card->resultID());
    if (m_shownVisible != std::min<qsizetype>(m_view.model().searchResults().size(),
                                              m_view.presentation().visibleSearchResultCount))
        refresh();
}

} // namespace tovan
