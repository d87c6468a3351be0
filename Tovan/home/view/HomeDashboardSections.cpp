/*
 * Builds the pieces the dashboard is put together from: scheme-coloured text, card surfaces, the
 * notice, the failure view and the list cards. Colours come from tone(), which looks up the scheme
 * of the widget that asks; shapes ask while painting, but labels keep the colour in their palette
 * and set it again on a palette change. The list cards build their rows once, in the constructor,
 * and have no way to update them, so new data needs a new card. A row click leaves through the
 * HomeNavigate callback with a destination fixed when the row was made.
 */
#include "home/view/HomeDashboardSections.h"

#include "ui-kit/CachedPicture.h"

#include "home/model/HomeDashboardLayout.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SubtleHoverButton.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTableRowButton.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovan {

namespace {

// The scheme's colour at a fraction of its own opacity: separators and secondary labels are
// translucent already, and setting their alpha outright drew them solid.
QColor tone(const QWidget* w, SemanticColor role, double alpha = 1.0)
{
    // The result holds for the scheme at the time of the call, so a caller that stores it must ask
    // again when the scheme changes.
    return TovanPalette::withAlphaScaled(TovanPalette::color(role, colorSchemeOf(w)), alpha);
}

// A symbol drawn in one colour of the scheme.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, SemanticColor role, int size, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_role(role)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is looked up at each paint, so this widget needs no palette handling of its
        // own.
        TovanSymbols::paint(&p, QRectF(rect()), m_name, tone(this, m_role));
    }

private:
    QString m_name;
    SemanticColor m_role;
};

// The status capsule of a question row: green only for exactly "answered".
class StatusBadge : public QLabel {
public:
    // The comparison is exact and case-sensitive: "Answered" or "answered " gets the grey look.
    StatusBadge(const QString& status, QWidget* parent) : QLabel(parent), m_answered(status == QLatin1String("answered"))
    {
        setTextFormat(Qt::PlainText);
        setText(status);
        setFont(TovanFonts::font(TextStyle::caption, FontWeight::bold));
        setContentsMargins(9, 3, 9, 3);
        recolor();
    }
    bool answered() const { return m_answered; }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            recolor();
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Green goes through tone(), which scales the role's own opacity. Qt::gray is opaque, so
        // setting its alpha outright gives the same 0.09.
        const QColor fill = m_answered ? tone(this, SemanticColor::green, 0.09) : TovanPalette::withAlpha(Qt::gray, 0.09);
        p.fillPath(kit::capsule(QRectF(rect())), fill);
        // The base class opens its own painter on this widget, and only one may be active at a
        // time, so this one must end first. The text then lands on top of the capsule.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    void recolor()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, tone(this, m_answered ? SemanticColor::green : SemanticColor::secondaryLabel));
        // setPalette raises another PaletteChange, which comes back here through changeEvent. The
        // second pass finds the colour already in place and stops, so without this check the two
        // would call each other without end.
        if (pal != palette())
            setPalette(pal);
    }
    bool m_answered;
};

TovanTableRowButton* rowButton(QWidget* parent)
{
    auto* button = new TovanTableRowButton(TovanTableRowButtonStyle{0.055, 0.1, true}, parent);
    // Rows take focus by click as well as by Tab.
    button->setFocusPolicy(Qt::StrongFocus);
    applyPointingHandCursor(button);
    return button;
}

} // namespace

ToneLabel::ToneLabel(const QString& text, SemanticColor role, QFont font, QWidget* parent, double alpha)
    : QLabel(parent), m_role(role), m_alpha(alpha)
{
    // Texts can come from user content; as plain text, "<b>" is shown letter for letter instead of
    // being read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    recolor();
}

void ToneLabel::setRole(SemanticColor role, double alpha)
{
    m_role = role;
    m_alpha = alpha;
    recolor();
}

void ToneLabel::setElidesText(bool elides)
{
    if (m_elides == elides)
        return;
    m_elides = elides;
    update();
}

QString ToneLabel::shownText() const
{
    // The cut is worked out from the present width at each call, so a resize needs no stored text
    // to be refreshed. Contents margins are already taken off by contentsRect().
    return m_elides ? fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()) : text();
}

void ToneLabel::paintEvent(QPaintEvent* event)
{
    // QLabel has no eliding of its own, so the elided case is drawn entirely below. Word wrap has
    // no effect there, because the text is drawn as a single line.
    if (!m_elides) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    // recolor() keeps the role's colour in the palette, so both ways of drawing use the same one.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ToneLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

void ToneLabel::recolor()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, tone(this, m_role, m_alpha));
    // Setting the palette triggers changeEvent and so this method again; comparing the colour
    // first ends that round trip after one pass.
    if (pal.color(QPalette::WindowText) != palette().color(QPalette::WindowText))
        setPalette(pal);
}

DashboardCardSurface::DashboardCardSurface(QWidget* parent) : QWidget(parent), m_content(new QVBoxLayout(this))
{
    // The bottom strip is left free for the shadow. paintEvent takes the same kShadowMargin off
    // the card, so the two must change together or content would run past the card's edge.
    m_content->setContentsMargins(0, 0, 0, kShadowMargin);
    m_content->setSpacing(0);
}

void DashboardCardSurface::paintEvent(QPaintEvent*)
{
    // Shadow, fill and border are one picture per size and scheme, so a repaint is one blit
    // rather than a blur and two antialiased passes over the whole card.
    const QColor fill = tone(this, SemanticColor::windowBackground);
    const QColor border = tone(this, SemanticColor::secondaryLabel, 0.12);
    QPainter p(this);
    // Both colours are in the key, so a change of scheme asks for a different picture instead of
    // reusing one drawn in the old colours.
    const QString key = QStringLiteral("dashboard-card %1 %2").arg(fill.rgba(), 0, 16).arg(border.rgba(), 0, 16);
    cachedPicture::paint(p, key, QRectF(rect()), 0, [&](QPainter& q, const QRectF& r) {
        // Half a point on each side keeps the 1-wide outline inside the widget and on whole pixels
        // at normal scale. For a 300 by 104 widget the card runs from (0.5, 0.5) to (299.5, 99.5),
        // with the last 4 left for the shadow.
        const QRectF card = r.adjusted(0.5, 0.5, -0.5, -0.5 - kShadowMargin);
        // The shadow comes first so that the fill covers the part of it lying under the card.
        TovanShadow::paintRoundedRect(q, card, kRadius, QColor(0, 0, 0, 5), 4, QPointF(0, 2));
        const QPainterPath shape = kit::continuousRoundedRect(card, kRadius);
        q.fillPath(shape, fill);
        q.setPen(QPen(border, 1));
        q.drawPath(shape);
    });
}

DashboardDivider::DashboardDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), tone(this, SemanticColor::separator));
}

QWidget* dashboardSectionHeader(const QString& title, const QString& actionTitle, std::function<void()> action,
                                QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(header);
    // The layout adds no inset, so the margins that the cards set on the header widget are the
    // only ones.
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new ToneLabel(title, SemanticColor::label, TovanFonts::font(TextStyle::title2, FontWeight::bold), header);
    label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(label);
    row->addStretch(1);
    // With an empty title no button is made and the action is never called.
    if (!actionTitle.isEmpty()) {
        auto* button = new SubtleHoverButton(actionTitle, {}, header);
        button->setObjectName(QStringLiteral("sectionAction"));
        applyPointingHandCursor(button);
        // The lambda holds its own copy of the action. An empty std::function throws when called,
        // hence the check; the header as context ends the connection when it is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, header, [action] {
            if (action)
                action();
        });
        row->addWidget(button);
    }
    return header;
}

HomeNoticeBanner::HomeNoticeBanner(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeNoticeBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SymbolMark(QStringLiteral("wifi.slash"), SemanticColor::label, 16, this));
    m_message = new ToneLabel(message, SemanticColor::label, TovanFonts::font(TextStyle::body), this);
    // A long message grows downwards over several lines; the stretch given to the label keeps
    // Retry at the right edge.
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1);
    auto* button = new QPushButton(QStringLiteral("Retry"), this);
    button->setObjectName(QStringLiteral("retry"));
    applyPointingHandCursor(button);
    connect(button, &QPushButton::clicked, this, [retry] {
        if (retry)
            retry();
    });
    m_retry = button;
    row->addWidget(button);
}

QString HomeNoticeBanner::message() const
{
    return m_message->text();
}

void HomeNoticeBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 10), tone(this, SemanticColor::orange, 0.12));
}

ContentUnavailableView* homeFailureView(const QString& title, const QString& description, bool isForbidden,
                                        std::function<void()> tryAgain, QWidget* parent)
{
    auto* view = new ContentUnavailableView(
        title, isForbidden ? QStringLiteral("lock.shield") : QStringLiteral("wifi.exclamationmark"), description, parent);
    view->setObjectName(QStringLiteral("homeFailureView"));
    view->setToldWhenShown(true);
    // When access is forbidden, tryAgain is dropped and the view gets no action from here, since
    // asking again is not offered in that case.
    if (!isForbidden)
        view->setAction(QStringLiteral("Try Again"), std::move(tryAgain));
    return view;
}

RecentQuestionsCard::RecentQuestionsCard(const QList<HomeQuestion>& questions, HomeNavigate navigate, QWidget* parent)
    : DashboardCardSurface(parent)
{
    setObjectName(QStringLiteral("recentQuestionsCard"));
    QWidget* header = dashboardSectionHeader(QStringLiteral("Recent questions"), {}, {}, this);
    header->setContentsMargins(18, 18, 18, 18);
    content()->addWidget(header);
    content()->addWidget(new DashboardDivider(this));
    // The empty check, the rows and the dividers all go by this list, so a repeated question adds
    // neither a row nor a stray line.
    const QList<HomeQuestion> unique = HomeQuestion::deduplicated(questions);
    if (unique.isEmpty()) {
        auto* empty = new ToneLabel(QStringLiteral("Questions will appear here."), SemanticColor::secondaryLabel,
                                    TovanFonts::font(TextStyle::body), this);
        empty->setObjectName(QStringLiteral("emptyQuestions"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(180);
        content()->addWidget(empty);
    }
    // One instant serves all rows, so their ages are measured against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < unique.size(); ++i) {
        const HomeQuestion& q = unique[i];
        auto* button = rowButton(this);
        button->setObjectName(QStringLiteral("questionRow"));
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(8);
        auto* text = new ToneLabel(q.text, SemanticColor::label, TovanFonts::font(TextStyle::body, FontWeight::medium), button);
        text->setObjectName(QStringLiteral("questionText"));
        text->setElidesText(true);
        text->setMinimumWidth(40);
        // The label's size hint is ignored, so a long question shrinks and is elided, down to the
        // 40-point minimum, instead of pushing the age and the badge out of the row.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(text, 1);
        const QString age = homeDashboard::homeAgeText(q.updatedAt, now);
        row->addWidget(new ToneLabel(age, SemanticColor::tertiaryLabel, TovanFonts::font(TextStyle::caption), button));
        auto* badge = new StatusBadge(q.status, button);
        badge->setObjectName(QStringLiteral("statusBadge"));
        badge->setProperty("answered", badge->answered());
        row->addWidget(badge);
        // Mouse events pass through the children to the button, so a press on the text or badge
        // counts as a press on the row. This has to follow the creation of the children, as
        // findChildren sees only those that exist now.
        for (QWidget* child : button->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setAccessibleName(homeDashboard::questionAccessibleName(q, age));
        // A copy of the ids is needed: q refers into a list that ends with this constructor, while
        // the click comes later.
        const HomeDestination to = HomeDestination::Question{q.workspaceID, q.notebookID, q.id};
        connect(button, &QAbstractButton::clicked, this, [navigate, to] {
            if (navigate)
                navigate(to);
        });
        content()->addWidget(button);
        m_rows << button;
        // Dividers stand only between rows: three questions get two here, besides the one under
        // the header.
        if (i + 1 < unique.size())
            content()->addWidget(new DashboardDivider(this));
    }
    // Spare height gathers below the rows when the card is stretched to match a taller neighbour.
    content()->addStretch(1);
}

SavedForLaterCard::SavedForLaterCard(const QList<SavedLaterItem>& items, HomeNavigate navigate, QWidget* parent)
    : DashboardCardSurface(parent)
{
    setObjectName(QStringLiteral("savedForLaterCard"));
    auto* header = new QWidget(this);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(16, 10, 16, 10);
    lines->setSpacing(2);
    lines->addWidget(new ToneLabel(QStringLiteral("Saved for later"), SemanticColor::label,
                                   TovanFonts::font(TextStyle::title2, FontWeight::bold), header));
    // The line is given the full list, not just the rows shown: with more than kSavedForLaterRows
    // items, the rest appear only through this text.
    m_count = new ToneLabel(homeDashboard::savedForLaterCountLine(items), SemanticColor::tertiaryLabel,
                            TovanFonts::font(TextStyle::caption), header);
    m_count->setObjectName(QStringLiteral("savedCount"));
    lines->addWidget(m_count);
    content()->addWidget(header);
    if (items.isEmpty()) {
        auto* empty = new ToneLabel(QStringLiteral("Captured questions will appear here."), SemanticColor::secondaryLabel,
                                    TovanFonts::font(TextStyle::subheadline), this);
        empty->setObjectName(QStringLiteral("emptySaved"));
        empty->setContentsMargins(16, 12, 16, 12);
        content()->addWidget(empty);
    }
    for (int i = 0; i < std::min<int>(items.size(), homeDashboard::kSavedForLaterRows); ++i) {
        const SavedLaterItem& item = items[i];
        // The divider comes before each row, so the first one separates the header from the list,
        // and an empty list has none.
        content()->addWidget(new DashboardDivider(this));
        auto* button = rowButton(this);
        button->setObjectName(QStringLiteral("savedRow"));
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new SymbolMark(item.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                      item.done ? SemanticColor::green : SemanticColor::secondaryLabel, 15, button));
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        // Both lines give up their width hint and elide, so a long text or metadata line cannot
        // widen the card.
        for (auto* line : {new ToneLabel(item.text, SemanticColor::label, TovanFonts::font(13, FontWeight::semibold), button),
                           new ToneLabel(item.metadata, SemanticColor::tertiaryLabel, TovanFonts::font(11), button)}) {
            line->setElidesText(true);
            line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            text->addWidget(line);
        }
        row->addLayout(text, 1);
        // As in the questions card, this must come after the symbol and both lines are made, so
        // that they let clicks through to the row.
        for (QWidget* child : button->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setAccessibleName(homeDashboard::savedItemAccessibleName(item));
        const HomeDestination to = homeDashboard::savedItemDestination(item);
        connect(button, &QAbstractButton::clicked, this, [navigate, to] {
            if (navigate)
                navigate(to);
        });
        content()->addWidget(button);
        m_rows << button;
    }
}

QString SavedForLaterCard::countLine() const
{
    return m_count->text();
}

namespace homeDashboard {

HomeDestination savedItemDestination(const SavedLaterItem& item)
{
    // Both ids are optional and both are needed to reach the question. An item with a workspace
    // but no notebook therefore opens the workspace directory.
    if (item.workspaceID && item.notebookID)
        return HomeDestination::Question{*item.workspaceID, *item.notebookID, item.id};
    return HomeDestination::workspaces();
}

QString savedItemAccessibleName(const SavedLaterItem& item)
{
    // The done state is otherwise shown only by a symbol, so it is put into words: "Define
    // entropy, Physics, not revisited".
    return QStringList{item.text, item.metadata, item.done ? QStringLiteral("revisited") : QStringLiteral("not revisited")}
        .join(QStringLiteral(", "));
}

QString questionAccessibleName(const HomeQuestion& question, const QString& age)
{
    // The status is read before the age, though the row draws it last: "What is osmosis?,
    // answered, " and then the age.
    return QStringList{question.text, question.status, age}.join(QStringLiteral(", "));
}

} // namespace homeDashboard

} // namespace tovan
