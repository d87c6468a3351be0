/*
 * Stacks a header bar with search and the follow-along toggle, a segment header, and a scroll area
 * around one YouTubeTranscriptList. What the user does leaves as signals, and the state comes back
 * through setQuery and setFollowsPlayback, so an edit or a click on the toggle doesn't change the
 * marks or the toggle's look by itself. The scroll area doesn't size the list: fitList does, after
 * new rows, a new query or a viewport resize, and before centring. applyLook sets the palettes and
 * icons again when the scheme changes.
 */
#include "sources/view/YouTubeTranscriptPanel.h"

#include "sources/model/YouTubeSourceReaderRules.h"
#include "sources/view/YouTubeReaderLook.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovan {

// The follow-along toggle: the "scope" symbol in a 32-point circle whose look follows the switch.
class YouTubeFollowAlongButton : public QAbstractButton {
public:
    explicit YouTubeFollowAlongButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(32, 32);
        setAccessibleName(QStringLiteral("Follow along"));
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
        // Called although m_on starts out true, because setOn also sets the tooltip and the
        // accessible description.
        setOn(true);
    }
    void setOn(bool on)
    {
        m_on = on;
        setToolTip(on ? QStringLiteral("Follow along is on — the transcript tracks playback")
                      : QStringLiteral("Follow along is off — click to track playback"));
        setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
        update();
    }
    bool isOn() const { return m_on; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a point so that the 1-point outline lies wholly inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor accent = youTubeReaderLook::accent();
        p.setBrush(m_on ? TovanPalette::withAlpha(accent, 0.10) : TovanPalette::controlBackground());
        p.setPen(QPen(m_on ? TovanPalette::withAlpha(accent, 0.28) : TovanPalette::withAlpha(TovanPalette::label(), 0.15), 1));
        p.drawEllipse(circle);
        const QColor ink = m_on ? youTubeReaderLook::accentInk() : TovanPalette::secondaryLabel();
        youTubeReaderLook::paintSymbol(&p, QRectF(0, 0, 14, 14).translated(rect().center() - QPointF(6.5, 6.5)), QStringLiteral("scope"), ink);
    }

private:
    bool m_on = true;
};

namespace youtubetranscriptpanel_detail {

// A strip filled with a scheme colour.
class FilledStrip : public QWidget {
public:
    FilledStrip(std::function<QColor()> fill, QWidget* parent) : QWidget(parent), m_fill(std::move(fill)) {}

protected:
    // The colour is asked for at every paint, so a strip follows the scheme without being told of
    // a change.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_fill()); }

private:
    std::function<QColor()> m_fill;
};

// The search capsule's outline and fill.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(TovanPalette::controlBackground());
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.11), 1));
        // A radius of half the height makes round ends: a capsule 32 high has an outline 31 high
        // and a radius of 15.5.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
};

QWidget* divider(QWidget* parent)
{
    auto* line = new FilledStrip([] { return TovanPalette::separator(); }, parent);
    line->setFixedHeight(1);
    return line;
}

QLabel* panelLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    // Keeps QLabel from guessing the format: text that looks like rich text is shown as it stands.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

QFont spaced(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

void panelInk(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

} // namespace youtubetranscriptpanel_detail

using namespace youtubetranscriptpanel_detail;

YouTubeTranscriptPanel::YouTubeTranscriptPanel(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar.
    m_headerBar = new FilledStrip([] { return TovanPalette::windowBackground(); }, this);
    m_headerBar->setObjectName(QStringLiteral("transcriptHeaderBar"));
    m_headerBar->setFixedHeight(50);
    auto* bar = new QHBoxLayout(m_headerBar);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(10);
    m_title = panelLabel(m_headerBar, spaced(TovanFonts::font(10, FontWeight::semibold), 1.35));
    m_title->setText(QStringLiteral("TIMED TRANSCRIPT"));
    bar->addWidget(m_title);

    m_capsule = new Capsule(m_headerBar);
    m_capsule->setObjectName(QStringLiteral("transcriptSearchCapsule"));
    m_capsule->setFixedHeight(32);
    auto* capsuleRow = new QHBoxLayout(m_capsule);
    capsuleRow->setContentsMargins(12, 0, 12, 0);
    capsuleRow->setSpacing(8);
    m_searchSymbol = new QLabel(m_capsule);
    m_searchSymbol->setFixedSize(11, 11);
    capsuleRow->addWidget(m_searchSymbol);
    m_search = new QLineEdit(m_capsule);
    m_search->setObjectName(QStringLiteral("transcriptSearchField"));
    m_search->setFrame(false);
    m_search->setFont(TovanFonts::font(12.5));
    m_search->setPlaceholderText(QStringLiteral("Search the transcript"));
    m_search->setAccessibleName(QStringLiteral("Search the transcript"));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    capsuleRow->addWidget(m_search, 1);
    m_clear = new QToolButton(m_capsule);
    m_clear->setObjectName(QStringLiteral("transcriptSearchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setIconSize(QSize(13, 13));
    m_clear->setFixedSize(18, 18);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    // A click on the clear button leaves the keyboard focus in the search field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    applyPointingHandCursor(m_clear);
    m_clear->hide();
    capsuleRow->addWidget(m_clear);
    bar->addWidget(m_capsule);

    m_follow = new YouTubeFollowAlongButton(m_headerBar);
    m_follow->setObjectName(QStringLiteral("followAlongButton"));
    bar->addWidget(m_follow);
    // Takes the spare width at the end of the bar, which keeps the title, capsule and toggle
    // together at the left. setCompact hides it so that the capsule can grow instead.
    m_headerStretch = new QWidget(m_headerBar);
    m_headerStretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(m_headerStretch, 1);
    column->addWidget(m_headerBar);
    column->addWidget(divider(this));

    // Segment header.
    m_segmentHeader = new FilledStrip([] { return TovanPalette::textBackground(); }, this);
    m_segmentHeader->setFixedHeight(44);
    auto* segmentRow = new QHBoxLayout(m_segmentHeader);
    segmentRow->setContentsMargins(18, 0, 18, 0);
    segmentRow->setSpacing(12);
    m_segmentLabel = panelLabel(m_segmentHeader, spaced(TovanFonts::font(9.5, FontWeight::bold), 1.2));
    m_segmentLabel->setObjectName(QStringLiteral("segmentLabel"));
    m_segmentTitle = panelLabel(m_segmentHeader, TovanFonts::font(13.5, FontWeight::bold));
    m_segmentTitle->setText(QStringLiteral("Transcript"));
    m_range = panelLabel(m_segmentHeader, TovanFonts::font(11.5, FontWeight::regular, FontDesign::monospaced));
    m_range->setObjectName(QStringLiteral("segmentRange"));
    segmentRow->addWidget(m_segmentLabel);
    segmentRow->addWidget(m_segmentTitle);
    segmentRow->addStretch(1);
    segmentRow->addWidget(m_range);
    column->addWidget(m_segmentHeader);
    column->addWidget(divider(this));

    // Rows.
    m_scroll = new QScrollArea(this);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_scroll->setAccessibleName(QStringLiteral("Transcript"));
    m_scroll->setObjectName(QStringLiteral("transcriptScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list's height follows its width (rows wrap), so it is sized here rather than by the area.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list = new YouTubeTranscriptList(m_scroll);
    m_list->setObjectName(QStringLiteral("transcriptList"));
    m_scroll->setWidget(m_list);
    // The viewport also changes width when the vertical scroll bar comes or goes, which a resize
    // of the panel wouldn't show, so the viewport's own resizes are watched.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(180);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    // textEdited fires for the user's edits only, so the setText in setQuery doesn't come back out
    // as queryEdited.
    connect(m_search, &QLineEdit::textEdited, this, &YouTubeTranscriptPanel::queryEdited);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // clear() doesn't emit textEdited, so the empty query is sent by hand. The button stays
        // visible until setQuery is called with it.
        m_search->clear();
        emit queryEdited(QString());
    });
    // The click is only passed on. The button isn't checkable and keeps its look until
    // setFollowsPlayback calls setOn.
    connect(m_follow, &QAbstractButton::clicked, this, &YouTubeTranscriptPanel::followAlongToggled);
    connect(m_list, &YouTubeTranscriptList::paragraphClicked, this, &YouTubeTranscriptPanel::paragraphClicked);
    connect(m_list, &YouTubeTranscriptList::highlightRequested, this, &YouTubeTranscriptPanel::highlightRequested);
    connect(m_list, &YouTubeTranscriptList::askRequested, this, &YouTubeTranscriptPanel::askRequested);
    applyLook();
    setCompact(false);
}

QAbstractButton* YouTubeTranscriptPanel::clearButton() const { return m_clear; }
QAbstractButton* YouTubeTranscriptPanel::followAlongButton() const { return m_follow; }

void YouTubeTranscriptPanel::setCompact(bool compact)
{
    m_compact = compact;
    m_title->setVisible(!compact);
    m_headerStretch->setVisible(!compact);
    if (compact) {
        // setFixedWidth(270) pins both the minimum and the maximum, so both have to be released
        // before the expanding policy can take effect. On the way back, the fixed width overrules
        // the policy left behind.
        m_capsule->setMinimumWidth(0);
        m_capsule->setMaximumWidth(QWIDGETSIZE_MAX);
        m_capsule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_capsule->setFixedWidth(270);
    }
}

void YouTubeTranscriptPanel::setSegment(const YouTubeTranscript::Segment& segment, QList<YouTubeTranscriptList::Row> rows)
{
    m_segmentID = segment.id;
    m_segmentLabel->setText(QStringLiteral("SEGMENT %1").arg(segment.id));
    // The range runs from the start of the first caption to the end of the last, so it counts on
    // the captions being in playing order. Without captions the label is cleared, or it would keep
    // the previous segment's times.
    if (!segment.captions.isEmpty())
        m_range->setText(youTubeSourceReader::formatTranscriptTime(segment.captions.first().start) + QStringLiteral(" \u2013 ")
                         + youTubeSourceReader::formatTranscriptTime(segment.captions.last().end));
    else
        m_range->clear();
    m_list->setRows(std::move(rows));
    fitList();
}

// Makes the list as wide as the viewport and as tall as its rows, but never shorter than the
// viewport. In a viewport 500 high, rows of 300 give a list of 500 and nothing to scroll; rows of
// 1200 give 1200 and a scroll range of 0 to 700. If the scroll bar's arrival narrows the viewport,
// eventFilter calls this again for the new width.
void YouTubeTranscriptPanel::fitList()
{
    const int width = m_scroll->viewport()->width();
    m_list->resize(width, std::max(m_list->heightForWidth(width), m_scroll->viewport()->height()));
}

bool YouTubeTranscriptPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitList();
    return QWidget::eventFilter(watched, event);
}

void YouTubeTranscriptPanel::setQuery(const QString& query)
{
    // setText moves the cursor to the end, so a field that already holds the query is left alone;
    // otherwise a query handed back during typing would pull the cursor out of the middle of a
    // word.
    if (m_search->text() != query)
        m_search->setText(query);
    m_clear->setVisible(!query.isEmpty());
    m_list->setQuery(query);
    // New marks can rewrap rows and so change the list's height.
    fitList();
}

void YouTubeTranscriptPanel::setFollowsPlayback(bool follows) { m_follow->setOn(follows); }

// Brings the row's middle to the viewport's middle as far as the scroll range allows. With a
// viewport 500 high and a list of 1200, a row centred at 600 gives 600 - 250 = 350; one at 100
// gives -150, clamped to 0, and one at 1100 gives 850, clamped to 700. A paragraph without a row
// leaves the position alone.
void YouTubeTranscriptPanel::centreParagraph(qint64 paragraphID)
{
    const int index = m_list->rowIndex(paragraphID);
    if (index < 0)
        return;
    // The row's place and the bar's range are both read below and depend on the list's size, so it
    // is fitted first.
    fitList();
    const QRect row = m_list->rowRect(index);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int target = std::clamp(row.center().y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    m_scrollTarget = target;
    // A run still going would overwrite the value set below.
    m_scrollAnimation->stop();
    if (TovanMotionPreference::shared().reduceMotion() || !isVisible()) {
        bar->setValue(target);
        return;
    }
    // Starting from where the bar is now lets a call in the middle of a run carry on without a
    // jump.
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void YouTubeTranscriptPanel::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    // With the old query selected, typing replaces it.
    m_search->selectAll();
}

void YouTubeTranscriptPanel::applyLook()
{
    panelInk(m_title, TovanPalette::tertiaryLabel());
    panelInk(m_segmentLabel, TovanPalette::label());
    panelInk(m_segmentTitle, TovanPalette::label());
    panelInk(m_range, TovanPalette::tertiaryLabel());
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::Text, TovanPalette::label());
    searchPalette.setColor(QPalette::PlaceholderText, TovanPalette::tertiaryLabel());
    searchPalette.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(searchPalette);
    // The colour is drawn into the symbol's pixels, so a new scheme needs a new pixmap; the same
    // goes for the clear icon.
    m_searchSymbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("magnifyingglass"), TovanPalette::secondaryLabel(), 11));
    m_clear->setIcon(TovanSymbols::icon(QStringLiteral("xmark.circle.fill"), TovanPalette::tertiaryLabel()));
    QPalette listPalette = m_scroll->palette();
    listPalette.setColor(QPalette::Window, TovanPalette::textBackground());
    m_scroll->setPalette(listPalette);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(listPalette);
    // QScrollArea::setWidget turns this on for its widget. With it off again, the viewport's
    // colour shows behind the rows.
    m_list->setAutoFillBackground(false);
    update();
}

void YouTubeTranscriptPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyLook sets palettes itself; the flag keeps a palette event that arrives while it runs
    // from starting it again.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && !m_applyingLook) {
        m_applyingLook = true;
        applyLook();
        m_applyingLook = false;
    }
}

} // namespace tovan
