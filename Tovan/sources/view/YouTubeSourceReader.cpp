/*
 * Shows a video's transcript with its player on top, and keeps the two in step. setInputs turns
 * the content into a transcript, in place or on a worker for long texts, and rebuild then makes
 * either the "unavailable" page or the main page of player frame, header, resize handle and
 * transcript panel. Times reported by the player pass through setCurrentTime to updatePlayback,
 * which moves the marked paragraph and, when following, the selected segment; clicks in the panel
 * go the other way as seek requests. The reader holds the state that outlives a rebuild (query,
 * follow flag, preferred height, last seek), while tearDown drops the widgets and nulls their
 * pointers together. Positions are set by hand in layoutMain, so a change of size, visibility or
 * drag has to end there.
 */
#include "sources/view/YouTubeSourceReader.h"

#include "foundation/TextFolding.h"
#include "platform/desktop/ExternalLinks.h"
#include "sources/model/YouTubeSourceReaderRules.h"
#include "sources/view/YouTubeReaderLook.h"
#include "sources/view/YouTubeTranscriptPanel.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/EasedValue.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace tovan {

namespace youtubesourcereader_detail {

// Sets both text roles, so one helper serves labels, which draw with WindowText, and buttons,
// which draw with ButtonText.
void readerInk(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

// Plain text is forced because a QLabel otherwise guesses the format, and a title with angle
// brackets in it could be rendered as markup.
QLabel* readerLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// The header's small green capsules ("Hide", "YouTube").
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol)
    {
        setFont(TovanFonts::font(10.5, FontWeight::semibold));
        // Reached by Tab but not by a click, so pressing the capsule leaves the keyboard focus
        // where it was, for instance in the search field.
        setFocusPolicy(Qt::TabFocus);
        applyPointingHandCursor(this);
        setFixedHeight(25);
    }
    // A repaint is enough here: the symbol takes 10 points whichever it is. A new text does change
    // the width, so setVideoVisible calls updateGeometry after setting one.
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }
    QSize sizeHint() const override
    {
        // Margin 8, symbol 10, gap 4, text, margin 8. A text 30 wide gives 60, and paintEvent
        // draws it from x = 22 (8 + 10 + 4) in a width of 60 - 30 = 30, so the numbers in both
        // places have to change together.
        return QSize(8 + 10 + 4 + fontMetrics().horizontalAdvance(text()) + 8, 25);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor green = youTubeReaderLook::accent();
        // The half-point inset centres the 1-point outline on whole pixels and keeps it inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(TovanPalette::withAlpha(green, 0.08));
        p.setPen(QPen(TovanPalette::withAlpha(green, 0.22), 1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor ink = youTubeReaderLook::accentInk();
        youTubeReaderLook::paintSymbol(&p, QRectF(8, (height() - 10) / 2.0, 10, 10), m_symbol, ink);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(22, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_symbol;
};

// A 3-point dot between the header's facts.
class FactDot : public QWidget {
public:
    explicit FactDot(QWidget* parent) : QWidget(parent) { setFixedSize(3, 3); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.38));
        p.drawEllipse(QRectF(rect()));
    }
};

// The "Captions" label on its faint capsule.
class CaptionsChip : public QWidget {
public:
    explicit CaptionsChip(QWidget* parent) : QWidget(parent)
    {
        setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
        // Measured once, with the font set just above; the text then starts at 24, which is 8 + 12
        // + 4. The fixed width is also what the header's fitLine reads to judge whether the chip
        // fits.
        setFixedSize(8 + 12 + 4 + fontMetrics().horizontalAdvance(QStringLiteral("Captions")) + 8, fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.09));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        youTubeReaderLook::paintSymbol(&p, QRectF(8, (height() - 12) / 2.0, 12, 12), QStringLiteral("captions.bubble"),
                            TovanPalette::secondaryLabel());
        p.setPen(TovanPalette::secondaryLabel());
        p.drawText(QRectF(24, 0, width() - 30, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Captions"));
    }
};

// The handle as an adjustable element: its value is the player's height, increment and decrement
// move it by 24 points.
class AccessibleResizeHandle : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleResizeHandle(YouTubeResizeHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}
    YouTubeResizeHandle* handle() const { return static_cast<YouTubeResizeHandle*>(widget()); }
    // The value interface is a second base class, so the cast moves the pointer to that base
    // before it becomes a void pointer; returning plain "this" would hand out the wrong address.
    // Other requests, the action interface among them, go to the base class.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return handle()->accessibilityValue();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::increaseAction())
            handle()->adjust(1);
        else if (name == QAccessibleActionInterface::decreaseAction())
            handle()->adjust(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QVariant currentValue() const override { return handle()->accessibilityHeight(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return handle()->accessibilityRange().second; }
    QVariant minimumValue() const override { return handle()->accessibilityRange().first; }
    // Has to equal the step in YouTubeResizeHandle::adjust, which is what the two actions perform.
    QVariant minimumStepSize() const override { return 24; }
};

// Qt asks an installed factory about objects of other classes too. Null means "not mine" and lets
// Qt go on to its other factories; a returned interface belongs to Qt's accessibility cache.
QAccessibleInterface* accessibleResizeHandle(const QString&, QObject* object)
{
    if (auto* handle = qobject_cast<YouTubeResizeHandle*>(object))
        return new AccessibleResizeHandle(handle);
    return nullptr;
}

} // namespace youtubesourcereader_detail

using namespace youtubesourcereader_detail;

// The black, rounded block the player (or its placeholder) sits in.
class YouTubePlayerFrame : public QWidget {
public:
    explicit YouTubePlayerFrame(QWidget* parent) : QWidget(parent) {}
    bool placeholder = true;
    bool failed = false; // the player could not load its page: a message instead of a black block

    // The message is painted, not made of labels, so assistive technology can't read it from the
    // block. The accessible name carries the same words and is emptied again when the failure is
    // cleared.
    void setFailed(bool value)
    {
        failed = value;
        setAccessibleName(value ? YouTubeSourceReader::playerFailureTitle() + u' ' + YouTubeSourceReader::playerFailureMessage()
                                : QString());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 13, 13);
        p.fillPath(shape, Qt::black);
        // A failure wins over the placeholder when both flags are set. With neither set, just the
        // black block and its outline are drawn, and the player widget lies on top of them.
        if (failed) {
            const QRectF text = r.adjusted(24, 0, -24, 0);
            // The group is placed around a point 30 above the middle. In a block 200 high that is
            // y = 70: the symbol spans 58 to 82, the title starts at 92 and the message has 116 to
            // 156.
            const QPointF centre(r.center().x(), r.center().y() - 30);
            youTubeReaderLook::paintSymbol(&p, QRectF(centre - QPointF(12, 12), QSizeF(24, 24)),
                                           QStringLiteral("exclamationmark.triangle"), QColor::fromRgbF(1, 1, 1, 0.8f));
            p.setPen(Qt::white);
            p.setFont(TovanFonts::font(TextStyle::callout, FontWeight::semibold));
            p.drawText(QRectF(text.left(), centre.y() + 22, text.width(), 22), Qt::AlignHCenter | Qt::AlignTop,
                       YouTubeSourceReader::playerFailureTitle());
            p.setPen(QColor::fromRgbF(1, 1, 1, 0.72f));
            p.setFont(TovanFonts::font(TextStyle::caption));
            p.drawText(QRectF(text.left(), centre.y() + 46, text.width(), 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       YouTubeSourceReader::playerFailureMessage());
        } else if (placeholder) {
            // The point sits 14 above the middle to leave room for the caption. In a block 200
            // high the disc spans 57 to 115 and the caption starts at 125.
            const QPointF centre = r.center() - QPointF(0, 14);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1, 1, 1, 0.16f));
            p.drawEllipse(centre, 29, 29);
            youTubeReaderLook::paintSymbol(&p, QRectF(centre - QPointF(12, 12), QSizeF(24, 24)), QStringLiteral("play.fill"), Qt::white);
            p.setPen(QColor::fromRgbF(1, 1, 1, 0.65f));
            p.setFont(TovanFonts::font(TextStyle::caption, FontWeight::medium));
            p.drawText(QRectF(r.left(), centre.y() + 29 + 10, r.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                       QStringLiteral("YouTube video"));
        }
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
};

// Title, facts and the two buttons.
class YouTubeReaderHeader : public QWidget {
public:
    explicit YouTubeReaderHeader(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(18, 0, 18, 11);
        column->setSpacing(9);
        title = readerLabel(this, TovanFonts::font(16, FontWeight::bold));
        title->setObjectName(QStringLiteral("videoTitle"));
        title->setWordWrap(true);
        // Caps the title at two lines plus 2 points. The layout's height for a width respects this
        // limit, so a very long title is cut off instead of pushing the transcript down.
        title->setMaximumHeight(2 * title->fontMetrics().lineSpacing() + 2);
        column->addWidget(title);
        // The facts and the buttons share a line, or the buttons take a line of their own when the
        // pane is too narrow for both whole.
        m_line = new QBoxLayout(QBoxLayout::LeftToRight);
        m_line->setSpacing(7);
        auto* facts = new QHBoxLayout;
        facts->setSpacing(7);
        facts->setContentsMargins(0, 0, 0, 0);
        service = readerLabel(this, TovanFonts::font(11.5, FontWeight::semibold));
        service->setText(QStringLiteral("YouTube"));
        duration = readerLabel(this, TovanFonts::font(11.5));
        duration->setObjectName(QStringLiteral("videoDuration"));
        count = readerLabel(this, TovanFonts::font(11.5));
        count->setObjectName(QStringLiteral("videoCaptionCount"));
        facts->addWidget(service);
        facts->addWidget(new FactDot(this), 0, Qt::AlignVCenter);
        facts->addWidget(duration);
        facts->addWidget(new FactDot(this), 0, Qt::AlignVCenter);
        facts->addWidget(count);
        m_chip = new CaptionsChip(this);
        facts->addWidget(m_chip);
        facts->addStretch(1); // on a line of its own, the facts keep their own widths
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        video = new CapsuleButton(QStringLiteral("chevron.up"), this);
        video->setObjectName(QStringLiteral("videoToggleButton"));
        open = new CapsuleButton(QStringLiteral("arrow.up.right"), this);
        open->setObjectName(QStringLiteral("openOnYouTubeButton"));
        open->setText(QStringLiteral("YouTube"));
        open->setToolTip(QStringLiteral("Open on YouTube"));
        open->setAccessibleName(QStringLiteral("Open on YouTube"));
        buttons->addWidget(video);
        buttons->addWidget(open);
        buttons->addStretch(1);
        // Kept so that fitLine can ask the two groups for their widths separately, whichever way
        // the line currently runs.
        m_facts = facts;
        m_buttons = buttons;
        m_line->addLayout(facts);
        m_line->addLayout(buttons, 1);
        column->addLayout(m_line);
    }
    // The buttons are on a line of their own.
    bool buttonsWrapped() const { return m_line->direction() == QBoxLayout::TopToBottom; }
    // Besides the button's words this sets the top margin: 0 under a video, because layoutMain
    // already leaves a gap there, and 18 when the header is the topmost part. "Hide" and "Show"
    // differ in width, so the line is fitted again at the end.
    void setVideoVisible(bool visible)
    {
        video->setText(visible ? QStringLiteral("Hide") : QStringLiteral("Show"));
        video->setSymbol(visible ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        video->setToolTip(visible ? QStringLiteral("Hide video") : QStringLiteral("Show video"));
        video->setAccessibleName(video->toolTip());
        video->updateGeometry();
        layout()->setContentsMargins(18, visible ? 0 : 18, 18, 11);
        fitLine(width());
    }
    void applyLook()
    {
        readerInk(title, TovanPalette::label());
        readerInk(service, TovanPalette::label());
        readerInk(duration, TovanPalette::secondaryLabel());
        readerInk(count, TovanPalette::secondaryLabel());
    }

    QLabel* title = nullptr;
    QLabel* service = nullptr;
    QLabel* duration = nullptr;
    QLabel* count = nullptr;
    CapsuleButton* video = nullptr;
    CapsuleButton* open = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fitLine(width());
    }

private:
    // Chooses between one line and two, then decides on the chip. Take facts of 200 with the chip,
    // a spacing of 7 and buttons of 110, together 317. At width 360 the room is 324 and all fit on
    // one line; at 340 the room is 304 and the buttons wrap; at 230 the room is 194, less than
    // 200, and the chip goes as well.
    void fitLine(int width)
    {
        const int room = width - 2 * 18;
        // The facts' width with the chip, whether or not it shows now.
        const int chip = m_chip->width() + m_facts->spacing();
        // A hidden widget drops out of the layout's size hint, so the chip's share is added back.
        // Without that, hiding the chip would make the facts seem to fit, the next pass would show
        // it again, and the header would flip between the two.
        const int facts = m_facts->sizeHint().width() + (m_chip->isHidden() ? chip : 0);
        const bool wrap = facts + m_line->spacing() + m_buttons->sizeHint().width() > room;
        const QBoxLayout::Direction direction = wrap ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_line->direction() != direction)
            m_line->setDirection(direction);
        // Last, the Captions chip gives way to the facts themselves.
        m_chip->setVisible(facts <= room);
    }

    QWidget* m_chip = nullptr;
    QBoxLayout* m_line = nullptr;
    QHBoxLayout* m_facts = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

// ---- Resize handle -------------------------------------------------------------------------------

YouTubeResizeHandle::YouTubeResizeHandle(YouTubeSourceReader* reader)
    : QWidget(reader), m_reader(reader), m_hover(new HoverProgress(this, 140)), m_drag(new HoverProgress(this, 140))
{
    // A static initializer runs once per process, with the first handle, although buildMain makes
    // a new handle for every transcript it shows.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(youtubesourcereader_detail::accessibleResizeHandle);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The same 18 points that layoutMain reserves between the header and the transcript.
    setFixedHeight(18);
    setCursor(Qt::SizeVerCursor);
    // Tracking delivers moves with no button held as well, which is why mouseMoveEvent asks
    // isDragging first.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Resize video and transcript"));
    setAccessibleDescription(QStringLiteral("Drag vertically to give more room to the video or transcript."));
}

QString YouTubeResizeHandle::accessibilityValue() const
{
    return QStringLiteral("Video height %1 points").arg(accessibilityHeight());
}

// Steps from the height in use, and the setter clamps the result: at 300 with a lower limit of
// 280, direction -1 asks for 276 and gets 280. The event is sent after the setter so that it
// carries the new height; at a limit it repeats the old one.
void YouTubeResizeHandle::adjust(int direction)
{
    m_reader->setPreferredPlayerHeight(m_reader->currentPlayerHeight() + 24.0 * direction);
    QAccessibleValueChangeEvent changed(this, accessibilityHeight());
    QAccessible::updateAccessibility(&changed);
}

qint64 YouTubeResizeHandle::accessibilityHeight() const
{
    const double h = m_reader->currentPlayerHeight();
    // Converting a NaN or an infinity to an integer is undefined in C++, so those become 0. Other
    // heights lose their fraction: 276.9 is reported as 276.
    return std::isfinite(h) ? qint64(h) : 0;
}

std::pair<qint64, qint64> YouTubeResizeHandle::accessibilityRange() const
{
    // Worked out from the reader's size at the time of asking, because the limits move whenever
    // the pane is resized.
    const auto range = youTubeSourceReader::playerHeightRange(m_reader->width(), m_reader->height());
    return {qint64(range.least), qint64(range.greatest)};
}

void YouTubeResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), TovanPalette::textBackground());
    const double mid = height() / 2.0;
    p.fillRect(QRectF(0, mid - 0.5, width(), 1), TovanPalette::separator());
    // In the 18-point handle the middle is 9, so the grip spans 2 to 16. The focus ring grows it
    // by 2 on each side and so just fills the handle's height; a taller grip would have its ring
    // cut off.
    const QRectF grip(width() / 2.0 - 26, mid - 7, 52, 14);
    const double hover = m_hover->progress();
    const double drag = m_drag->progress();
    const double shadow = 0.08 + 0.06 * std::max(hover, drag);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(shadow)));
    p.drawRoundedRect(grip.translated(0, 1), 7, 7);
    // The grey of rest and hover gives way to the accent green while a drag runs.
    const QColor grey = TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.34 + 0.12 * hover);
    p.setBrush(grey);
    p.drawRoundedRect(grip, 7, 7);
    QColor green = youTubeReaderLook::accent();
    // The green is laid over the grey with its opacity scaled by the drag's progress: 0 leaves the
    // grey alone, 0.5 blends the two, and 1 covers it.
    green.setAlphaF(float(green.alphaF() * drag));
    p.setBrush(green);
    p.drawRoundedRect(grip, 7, 7);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.88f));
    p.drawRoundedRect(QRectF(grip.center().x() - 11, mid - 2.75, 22, 1.5), 0.75, 0.75);
    p.drawRoundedRect(QRectF(grip.center().x() - 11, mid + 1.25, 22, 1.5), 0.75, 0.75);
    if (hasFocus()) {
        p.setPen(QPen(TovanPalette::accent(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(grip.adjusted(-2, -2, 2, 2), 9, 9);
    }
}

bool YouTubeResizeHandle::isHovered() const { return m_hover->isHovered(); }

// m_drag borrows the hover animation for the drag, so its "hovered" state means that the left
// button was pressed on the handle and has not been released.
bool YouTubeResizeHandle::isDragging() const { return m_drag->isHovered(); }

double YouTubeResizeHandle::hoverProgress() const { return m_hover->progress(); }

double YouTubeResizeHandle::dragProgress() const { return m_drag->progress(); }

void YouTubeResizeHandle::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hover->setHovered(true);
}

void YouTubeResizeHandle::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hover->setHovered(false);
}

void YouTubeResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_drag->setHovered(true);
    // The position is kept in global coordinates because the handle moves under the pointer. A
    // press at 500 and a pointer now at 530 give a translation of 30, whereas a local position
    // would hardly change once the handle had followed, and the drag would jitter.
    m_pressY = mapToGlobal(event->position()).y();
    // The height at the press is the fixed base that dragMoved and dragEnded add the whole
    // translation to, so rounding doesn't build up from move to move. The flag on the next line
    // makes layoutMain hold the player at this height.
    m_reader->m_dragStart = m_reader->currentPlayerHeight();
    m_reader->m_dragging = true;
}

void YouTubeResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (isDragging())
        m_reader->dragMoved(mapToGlobal(event->position()).y() - m_pressY);
}

void YouTubeResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    // Another button released in the middle of a drag doesn't end it.
    if (!isDragging() || event->button() != Qt::LeftButton)
        return;
    m_drag->setHovered(false);
    m_reader->dragEnded(mapToGlobal(event->position()).y() - m_pressY);
}

void YouTubeResizeHandle::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Down enlarges the video because the handle itself then moves down, as it would under the
        // mouse. Other keys go to the base class, so that Tab and the parents' keys keep working.
        adjust(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Reader --------------------------------------------------------------------------------------

YouTubeSourceReader::YouTubeSourceReader(QWidget* parent, Services services)
    : QWidget(parent), m_services(std::move(services))
{
    setAutoFillBackground(true);
    // A command without a control of its own: named, so menus and assistive technology can say it.
    m_searchTranscript = new QAction(QStringLiteral("Search transcript"), this);
    m_searchTranscript->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // The window context lets the shortcut work wherever the focus is in this window, not just
    // inside the reader.
    m_searchTranscript->setShortcutContext(Qt::WindowShortcut);
    connect(m_searchTranscript, &QAction::triggered, this, &YouTubeSourceReader::focusTranscriptSearch);
    addAction(m_searchTranscript);
    // Runs from 0 (closed) to 1 (open) and starts open. Each change of the value lays the page out
    // again.
    m_videoMotion = new EasedValue(1, videoToggleMilliseconds, this);
    connect(m_videoMotion, &EasedValue::changed, this, &YouTubeSourceReader::layoutMain);
    // The player page loads once the block stands at its full size.
    connect(m_videoMotion, &EasedValue::settled, this, &YouTubeSourceReader::ensurePlayer);
    applyLook();
}

// The player is deleted while the reader's members still exist. Left to the base class, which
// deletes child widgets, it would go after them.
YouTubeSourceReader::~YouTubeSourceReader() { destroyPlayer(); }

double YouTubeSourceReader::videoReveal() const { return m_videoMotion->value(); }

// Uses nothing but its argument, so it can run on the worker thread as well as on the caller's.
// The flat paragraph list is made here too, because updatePlayback and the paragraph actions
// search the whole transcript and not just the segment on screen.
YouTubeSourceReader::Built YouTubeSourceReader::build(const SourceReaderContent& content)
{
    Built built;
    built.transcript = YouTubeTranscript(content, YouTubeTranscript::standardWindow);
    built.allParagraphs = built.transcript.allParagraphs();
    return built;
}

void YouTubeSourceReader::setInputs(const Inputs& inputs)
{
    // Compared before m_in is overwritten. The m_hasContent flag makes the first call count as a
    // change even when its content equals the default one.
    const bool contentChanged = !m_hasContent || !(inputs.content == m_in.content);
    m_in = inputs;
    m_hasContent = true;
    if (contentChanged) {
        // The remembered ids belong to the old transcript. If the new one used the same numbers,
        // updatePlayback would see no change and leave the new rows unmarked.
        m_activeCaption.reset();
        m_currentParagraph.reset();
        // The length of all section texts together decides where the transcript is built: up to
        // and including workerBuildLength it is done here and now, above it on a worker behind a
        // progress page.
        qsizetype length = 0;
        for (const SourceReaderSection& section : m_in.content.sections)
            length += section.text.size();
        if (length > workerBuildLength) {
            startBuild();
            return;
        }
        ++m_buildGeneration; // a build still running is for other content
        Built built = build(m_in.content);
        // Both results have to be in place before rebuild, which looks at the captions to choose
        // the page and fills the header from them.
        m_transcript = std::move(built.transcript);
        m_allParagraphs = std::move(built.allParagraphs);
        rebuild();
    }
    // Inputs that come while the transcript is built are applied with it.
    if (m_building)
        return;
    applyInputs(contentChanged);
}

void YouTubeSourceReader::startBuild()
{
    // The old page goes first and the transcript is emptied, so that while the worker runs no
    // paragraph, segment or match of the former video can be found.
    tearDown();
    m_transcript = YouTubeTranscript();
    m_allParagraphs.clear();
    m_building = makeProgressPage(buildingLabel(), this);
    m_building->setObjectName(QStringLiteral("transcriptBuilding"));
    m_building->setGeometry(rect());
    m_building->show();
    // The number tells a current build from a stale one. If build 3 is running and short content
    // arrives, setInputs raises the count to 4; when build 3 finishes, its stored 3 no longer
    // matches and its result is dropped.
    const int generation = ++m_buildGeneration;
    // The watcher is reused from build to build, so the handler is connected once. Connecting it
    // each time would run the handler several times for one finished build.
    if (!m_buildWatcher.property("connected").toBool()) {
        m_buildWatcher.setProperty("connected", true);
        connect(&m_buildWatcher, &QFutureWatcherBase::finished, this, [this] {
            // Only the build for the content shown counts.
            if (m_buildWatcher.property("generation").toInt() != m_buildGeneration || !m_buildWatcher.isFinished())
                return;
            Built built = m_buildWatcher.result();
            m_transcript = std::move(built.transcript);
            m_allParagraphs = std::move(built.allParagraphs);
            rebuild();
            // Uses m_in as it is now: annotations, selection and callbacks may have been replaced
            // during the build, when setInputs stored them and returned early.
            applyInputs(true);
        });
    }
    // Stored before the future is set, so the handler can't compare against the number of an
    // earlier build.
    m_buildWatcher.setProperty("generation", generation);
    // The worker gets a copy; the texts share their storage with the inputs.
    m_buildWatcher.setFuture(QtConcurrent::run([content = m_in.content] { return build(content); }));
}

void YouTubeSourceReader::applyInputs(bool contentChanged)
{
    // Leaves before the panel is touched, since buildMain is what creates it and the unavailable
    // page has none.
    if (isUnavailable())
        return;
    // Clamping comes before the refresh so that the rows are made for a segment that exists.
    clampSelectedSegment();
    m_panel->setHasActiveQuestionDraft(m_in.hasActiveQuestionDraft);
    refreshSegment(contentChanged);
    pushToPlayer();
}

qint64 YouTubeSourceReader::shownSegmentID() const { return m_displayedSegment; }

std::optional<QUrl> YouTubeSourceReader::watchPageURL() const
{
    return youTubeSourceReader::watchPageURL(m_in.content, m_transcript);
}

QWidget* YouTubeSourceReader::playerFrame() const { return m_frame; }
bool YouTubeSourceReader::showsPlaceholder() const { return m_frame && m_frame->isVisible() && m_frame->placeholder; }
bool YouTubeSourceReader::showsPlayerFailure() const { return m_frame && m_frame->isVisible() && m_frame->failed; }
// The header exists on the main page alone, so this and the next three accessors return null
// during a build and on the unavailable page.
QLabel* YouTubeSourceReader::titleLabel() const { return m_header ? m_header->title : nullptr; }
QLabel* YouTubeSourceReader::factsLabel() const { return m_header ? m_header->count : nullptr; }
QAbstractButton* YouTubeSourceReader::videoButton() const { return m_header ? m_header->video : nullptr; }
QAbstractButton* YouTubeSourceReader::openButton() const { return m_header ? m_header->open : nullptr; }
QRect YouTubeSourceReader::playerRect() const { return m_frame && m_frame->isVisible() ? m_frame->geometry() : QRect(); }

// ---- Building ------------------------------------------------------------------------------------

void YouTubeSourceReader::tearDown()
{
    // The player goes first, while m_frame still points to a live widget that destroyPlayer can
    // reset.
    destroyPlayer();
    for (QWidget* w : {m_building, m_unavailable, m_main})
        if (w) {
            w->hide();
            // Deferred deletion lets a handler of one of these widgets that is still running
            // return before its object goes. They are hidden at once, so the old page doesn't show
            // in the meantime.
            w->deleteLater();
        }
    m_building = m_unavailable = m_main = nullptr;
    m_unavailableContent = nullptr;
    m_unavailableOpen = nullptr;
    // The frame, header, handle, divider and panel are children of m_main and die with it, so
    // their pointers are cleared in the same step. The null checks elsewhere, most of all on
    // m_panel, depend on this.
    m_frame = nullptr;
    m_header = nullptr;
    m_handle = nullptr;
    m_hiddenDivider = nullptr;
    m_panel = nullptr;
    m_displayedSegment = 0;
}

void YouTubeSourceReader::rebuild()
{
    tearDown();
    if (m_transcript.captions().isEmpty())
        buildUnavailable();
    else
        buildMain();
    // Runs after the widgets exist, because their text colours, divider colour and icons are set
    // there and not where they are made.
    applyLook();
}

void YouTubeSourceReader::buildUnavailable()
{
    m_unavailable = new QWidget(this);
    m_unavailable->setObjectName(QStringLiteral("transcriptUnavailable"));
    auto* column = new QVBoxLayout(m_unavailable);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_in.content.originalURL) {
        auto* row = new QWidget(m_unavailable);
        row->setFixedHeight(38);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 0, 14, 0);
        line->setSpacing(6);
        auto* symbol = new QLabel(row);
        symbol->setObjectName(QStringLiteral("sourceSymbol"));
        symbol->setFixedSize(13, 13);
        line->addWidget(symbol);
        auto* label = readerLabel(row, TovanFonts::font(TextStyle::caption));
        label->setObjectName(QStringLiteral("sourceLabel"));
        label->setText(QStringLiteral("YouTube source"));
        line->addWidget(label);
        line->addStretch(1);
        // Only a web link, or the video's own page, leaves the application.
        if (const std::optional<QUrl> target = watchPageURL()) {
            // A link-styled button: link colour, no frame.
            auto* open = new QPushButton(QStringLiteral("Open on YouTube"), row);
            open->setObjectName(QStringLiteral("unavailableOpenButton"));
            open->setFlat(true);
            open->setFont(TovanFonts::font(TextStyle::caption));
            open->setIconSize(QSize(12, 12));
            open->setFocusPolicy(Qt::TabFocus);
            open->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 2px; }"));
            applyPointingHandCursor(open);
            // The address is copied into the click handler, so the button opens the link it was
            // built for.
            const QUrl url = *target;
            connect(open, &QAbstractButton::clicked, this, [this, url] { openLink(url); });
            line->addWidget(open);
            m_unavailableOpen = open;
        }
        column->addWidget(row);
    }
    m_unavailableContent = new ContentUnavailableView(
        QStringLiteral("Timed transcript unavailable"), QStringLiteral("captions.bubble"),
        QStringLiteral("Tovan could not find timestamped caption lines for this video."), m_unavailable);
    column->addWidget(m_unavailableContent, 1);
    m_unavailable->setGeometry(rect());
    m_unavailable->show();
}

void YouTubeSourceReader::buildMain()
{
    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("videoReaderMain"));
    m_frame = new YouTubePlayerFrame(m_main);
    m_frame->setObjectName(QStringLiteral("videoPlayerFrame"));
    m_header = new YouTubeReaderHeader(m_main);
    m_header->setVideoVisible(m_videoVisible);
    connect(m_header->video, &QAbstractButton::clicked, this, &YouTubeSourceReader::toggleVideo);
    connect(m_header->open, &QAbstractButton::clicked, this, [this] {
        if (const auto url = watchPageURL())
            openLink(*url);
    });
    m_handle = new YouTubeResizeHandle(this);
    // The constructor takes the reader as its parent and its m_reader at once. Moving the handle
    // into m_main gives it the same coordinates as its neighbours and lets it be deleted with
    // them.
    m_handle->setParent(m_main);
    m_hiddenDivider = new QWidget(m_main);
    m_hiddenDivider->setAutoFillBackground(true);
    m_panel = new YouTubeTranscriptPanel(m_main);
    // The query and the follow flag live in the reader, so a new panel picks up where the last one
    // stopped. They are set before the signals are connected and so don't come back as edits.
    m_panel->setQuery(m_query);
    m_panel->setFollowsPlayback(m_follows);
    connect(m_panel, &YouTubeTranscriptPanel::queryEdited, this, &YouTubeSourceReader::setTranscriptQuery);
    // The panel just reports the click; setFollowsPlayback flips the state and hands the new value
    // back to it.
    connect(m_panel, &YouTubeTranscriptPanel::followAlongToggled, this, [this] { setFollowsPlayback(!m_follows); });
    connect(m_panel, &YouTubeTranscriptPanel::paragraphClicked, this, &YouTubeSourceReader::seekToParagraph);
    connect(m_panel, &YouTubeTranscriptPanel::highlightRequested, this, &YouTubeSourceReader::highlightParagraph);
    connect(m_panel, &YouTubeTranscriptPanel::askRequested, this, &YouTubeSourceReader::askAboutParagraph);
    // The texts go in before layoutMain, because the header's height depends on how the title
    // wraps.
    refreshHeader();
    m_main->setGeometry(rect());
    m_main->show();
    layoutMain();
    ensurePlayer();
}

void YouTubeSourceReader::refreshHeader()
{
    if (!m_header)
        return;
    m_header->title->setText(m_in.content.title);
    const auto& captions = m_transcript.captions();
    // The length shown is the end of the last caption, not a figure from the player: a video that
    // runs on in silence shows the time of its last spoken line.
    m_header->duration->setText(youTubeSourceReader::formatDuration(captions.isEmpty() ? 0 : captions.last().end));
    m_header->count->setText(QStringLiteral("%1 caption lines").arg(captions.size()));
    m_header->open->setVisible(watchPageURL().has_value());
    m_header->setVideoVisible(m_videoVisible);
}

// ---- Segment -------------------------------------------------------------------------------------

void YouTubeSourceReader::clampSelectedSegment()
{
    const std::optional<qint64> clamped =
        youTubeSourceReader::clampSelectedSegment(m_transcript.segments().size(), m_in.selectedSegment);
    // The owner is told only when the value really moved, which keeps an ordinary setInputs from
    // calling back into it.
    if (clamped && *clamped != m_in.selectedSegment)
        selectSegment(*clamped);
}

void YouTubeSourceReader::selectSegment(qint64 segment)
{
    // The local copy changes and the panel refreshes before the owner hears of it, so if the owner
    // answers with setInputs the selection already matches and the exchange ends there.
    m_in.selectedSegment = segment;
    refreshSegment(false);
    // The binding's other half may call setInputs again with the same segment: nothing changes then.
    if (m_in.setSelectedSegment)
        m_in.setSelectedSegment(segment);
}

void YouTubeSourceReader::refreshSegment(bool force)
{
    if (!m_panel || m_transcript.segments().isEmpty())
        return;
    // The first segment is the fallback when no segment has the selected id.
    const YouTubeTranscript::Segment* segment = &m_transcript.segments().first();
    for (const auto& s : m_transcript.segments())
        if (s.id == m_in.selectedSegment) {
            segment = &s;
            break;
        }
    // Rebuilding rows is skipped when neither the segment nor the annotations changed. The caller
    // forces it after a change of content, because another transcript can have a segment with the
    // same id.
    if (!force && segment->id == m_displayedSegment && m_in.annotations == m_displayedAnnotations)
        return;
    m_displayedSegment = segment->id;
    m_displayedAnnotations = m_in.annotations;
    QList<YouTubeTranscriptList::Row> rows;
    for (const auto& paragraph : YouTubeTranscript::paragraphs(segment->captions))
        rows.append({paragraph, youTubeSourceReader::paragraphIsAnnotated(paragraph, m_in.annotations)});
    m_panel->setSegment(*segment, std::move(rows));
    // Given again after setSegment because the rows are new, while m_currentParagraph is unchanged
    // and updatePlayback would therefore not send it.
    m_panel->setCurrentParagraph(m_currentParagraph);
}

// ---- Playback ------------------------------------------------------------------------------------

void YouTubeSourceReader::setCurrentTime(double seconds)
{
    // A NaN or an infinity becomes 0, and so does a negative time such as -0.5, so the lookups
    // below get a finite time from 0 upwards.
    m_currentTime = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    updatePlayback();
}

void YouTubeSourceReader::updatePlayback()
{
    if (isUnavailable() || !m_panel)
        return;
    const std::optional<qint64> active = youTubeSourceReader::activeCaptionID(m_transcript, m_currentTime);
    // The segment is reconsidered when the active caption changes, not on every tick. A segment
    // the user picked by hand therefore stays at least until the next caption begins or the
    // current one ends.
    if (active != m_activeCaption) {
        m_activeCaption = active;
        if (const auto segment = youTubeSourceReader::followPlayback(m_transcript, m_follows, active, m_in.selectedSegment))
            selectSegment(*segment);
    }
    const std::optional<qint64> current =
        youTubeSourceReader::currentParagraphID(m_transcript.captions(), m_allParagraphs, m_currentTime);
    if (current != m_currentParagraph) {
        m_currentParagraph = current;
        m_panel->setCurrentParagraph(current);
        // Done after the segment switch above, because a paragraph has a row only while its
        // segment is shown. A current paragraph in another segment is remembered but not scrolled
        // to.
        if (m_follows && current && m_panel->list()->rowIndex(*current) >= 0)
            m_panel->centreParagraph(*current);
        emit currentParagraphChanged(current);
    }
}

void YouTubeSourceReader::setFollowsPlayback(bool follows)
{
    // Turning it on doesn't scroll by itself: updatePlayback acts on the flag at the next change
    // of caption or paragraph.
    m_follows = follows;
    if (m_panel)
        m_panel->setFollowsPlayback(follows);
}

// The pointer leads into m_allParagraphs and holds until that list is replaced. An unknown id
// gives null, and the three callers then do nothing.
const YouTubeTranscript::Paragraph* YouTubeSourceReader::paragraphWithID(qint64 id) const
{
    for (const auto& p : m_allParagraphs)
        if (p.id == id)
            return &p;
    return nullptr;
}

void YouTubeSourceReader::seekToParagraph(qint64 paragraphID)
{
    const YouTubeTranscript::Paragraph* paragraph = paragraphWithID(paragraphID);
    if (!paragraph)
        return;
    // Copied out before setCurrentTime, which can reach the owner through selectSegment; new
    // content set from there would replace the list the pointer leads into.
    const double t = paragraph->start();
    // Moves the mark at once, without waiting for the player to report its new position, and works
    // when there is no player.
    setCurrentTime(t);
    // A new id makes every click a request of its own, so a second click on the same paragraph
    // seeks again. The request is kept, and a player made later receives it from ensurePlayer.
    m_seekRequest = YouTubeSeekRequest{QUuid::createUuid(), t};
    pushToPlayer();
}

void YouTubeSourceReader::highlightParagraph(qint64 paragraphID)
{
    const YouTubeTranscript::Paragraph* paragraph = paragraphWithID(paragraphID);
    if (!paragraph)
        return;
    const auto selection = youTubeSourceReader::transcriptSelection(paragraph->captions);
    if (selection && m_in.saveHighlight)
        m_in.saveHighlight(*selection, SourceAnnotationColor::yellow);
}

void YouTubeSourceReader::askAboutParagraph(qint64 paragraphID)
{
    const YouTubeTranscript::Paragraph* paragraph = paragraphWithID(paragraphID);
    if (!paragraph)
        return;
    const auto selection = youTubeSourceReader::transcriptSelection(paragraph->captions);
    if (!selection)
        return;
    // With a question already being drafted the passage is added to it; otherwise it starts a new
    // one. An empty callback turns the command into nothing.
    const auto& action = m_in.hasActiveQuestionDraft ? m_in.addToQuestion : m_in.askQuestion;
    if (action)
        action(*selection);
}

void YouTubeSourceReader::setTranscriptQuery(const QString& query)
{
    // Stops the echo between the panel and the reader, since setQuery below hands the text back to
    // the panel it came from.
    if (query == m_query)
        return;
    // Stored even without a panel: a query set during a build reaches the new panel through
    // buildMain.
    m_query = query;
    if (!m_panel)
        return;
    m_panel->setQuery(query);
    // Searches the whole transcript, so a match in another segment switches to that segment first.
    const std::optional<qint64> caption = youTubeSourceReader::firstMatchingCaption(m_transcript, query);
    if (!caption)
        return;
    if (const auto segment = m_transcript.segmentID(*caption); segment && *segment != m_in.selectedSegment)
        selectSegment(*segment);
    // Next turn: the newly selected segment's rows exist then.
    const qint64 captionID = *caption;
    // The caption's id is captured, not a paragraph, and it is looked up again when the timer
    // fires, as the transcript may have changed by then. With the reader as context, the call is
    // dropped if the reader is deleted first.
    QTimer::singleShot(0, this, [this, captionID] {
        if (!m_panel)
            return;
        if (const auto paragraph = m_transcript.paragraph(captionID))
            m_panel->centreParagraph(paragraph->id);
    });
}

void YouTubeSourceReader::focusTranscriptSearch()
{
    if (m_panel)
        m_panel->focusSearch();
}

void YouTubeSourceReader::toggleVideo()
{
    m_videoVisible = !m_videoVisible;
    if (!m_videoVisible)
        destroyPlayer(); // the page goes with it; showing again loads it anew
    refreshHeader();
    // With reduced motion, or while the reader isn't visible, the value goes straight to its end
    // instead of animating.
    m_videoMotion->moveTo(m_videoVisible ? 1 : 0, !TovanMotionPreference::shared().reduceMotion() && isVisible());
    // Needed besides the animation's own calls, because the swap of handle and divider follows
    // m_videoVisible and not the animated value.
    layoutMain();
}

// ---- Player --------------------------------------------------------------------------------------

void YouTubeSourceReader::ensurePlayer()
{
    // Several events can be the last thing a player waits for: the page being built, the reader
    // being shown, or the opening animation settling. Each calls this method, and it goes on only
    // when all conditions hold and no player exists, so extra calls do no harm.
    if (!m_frame || !m_videoVisible || m_videoMotion->value() < 1 || m_player || !isVisible())
        return;
    m_frame->placeholder = true;
    const std::optional<QString> id = m_transcript.videoID();
    if (!id || m_playerMissing) {
        m_frame->update();
        return;
    }
    // Reached only with a video id in hand, so a transcript without one doesn't load the player
    // module. A factory function given in the services replaces the module even if it returns
    // null.
    YouTubePlayerFactory* factory = m_services.playerFactory ? m_services.playerFactory() : youTubePlayerModule::factory();
    const std::optional<YouTubePlayerSettings> settings =
        m_services.playerSettings ? m_services.playerSettings() : youTubePlayerModule::defaultSettings();
    if (!factory || !settings) {
        // Neither destroyPlayer nor tearDown clears this, so later attempts stop at the check
        // above and keep the placeholder without searching again.
        m_playerMissing = true;
        m_frame->update();
        return;
    }
    YouTubePlayerCallbacks callbacks;
    // The callbacks hold a guarded pointer, so a call that arrives after the reader has gone does
    // nothing.
    const QPointer<YouTubeSourceReader> self(this);
    callbacks.currentTimeChanged = [self](double seconds) {
        if (self)
            self->setCurrentTime(seconds);
    };
    callbacks.openExternally = [self](const QUrl& url) {
        if (self)
            self->openLink(url);
    };
    callbacks.pageFailed = [self] {
        if (self)
            self->showPlayerFailure();
    };
    m_player = factory->makePlayer(*settings, std::move(callbacks), m_frame);
    m_playerWidget = m_player->widget();
    m_frame->placeholder = false;
    m_playerWidget->show();
    // Gives the new widget its size and rounded mask. The push that follows sends the video id
    // along with the last seek request, if there was one.
    layoutMain();
    pushToPlayer();
}

void YouTubeSourceReader::destroyPlayer()
{
    // The player is torn down with its widget, so m_player is just forgotten and not deleted
    // again. The guarded pointer is already null if the widget went earlier with its parent.
    if (m_playerWidget)
        delete m_playerWidget.data();
    m_player = nullptr;
    m_playerWidget = nullptr;
    if (m_frame) {
        m_frame->placeholder = true;
        // Clearing the failure here is what lets Hide followed by Show make a new attempt.
        m_frame->setFailed(false);
    }
}

void YouTubeSourceReader::showPlayerFailure()
{
    // A report that comes when no player widget is left is ignored; otherwise the message would
    // cover a block that is back to its placeholder.
    if (!m_frame || !m_playerWidget)
        return;
    // The page stays behind the message; hiding and showing the video again makes a fresh one.
    m_playerWidget->hide();
    // m_player stays set behind the message, so ensurePlayer doesn't start a second page until
    // destroyPlayer has run.
    m_frame->setFailed(true);
}

void YouTubeSourceReader::pushToPlayer()
{
    // May be called after any change: the player loads an id once and sends a seek request once,
    // so repeats have no effect.
    if (m_player && m_playerWidget && m_transcript.videoID())
        m_player->update(*m_transcript.videoID(), m_seekRequest);
}

// ---- Layout --------------------------------------------------------------------------------------

double YouTubeSourceReader::currentPlayerHeight() const
{
    // Worked out anew from the preference and the reader's size, so a smaller pane affects the
    // height in use without overwriting what the user chose.
    return youTubeSourceReader::playerSize(m_preferredHeight, width(), height()).height();
}

void YouTubeSourceReader::setPreferredPlayerHeight(double height)
{
    m_preferredHeight = youTubeSourceReader::playerHeightRange(width(), this->height()).clamp(height);
    layoutMain();
}

void YouTubeSourceReader::dragMoved(double translation)
{
    const auto range = youTubeSourceReader::playerHeightRange(width(), height());
    // The offset is clamped through the resulting height. From 300 with a range of 200 to 400, a
    // pull of 150 gives 400 and an offset of 100, so the handle stops at the limit while the
    // pointer goes on.
    m_dragOffset = range.clamp(m_dragStart + translation) - m_dragStart;
    layoutMain();
}

void YouTubeSourceReader::dragEnded(double translation)
{
    const auto range = youTubeSourceReader::playerHeightRange(width(), height());
    m_preferredHeight = range.clamp(m_dragStart + translation);
    // Offset and flag are cleared before the layout. Otherwise the player would keep its old size,
    // and the distance would count twice, once in the height and once as an offset.
    m_dragOffset = 0;
    m_dragging = false;
    layoutMain();
}

void YouTubeSourceReader::layoutMain()
{
    if (m_unavailable)
        m_unavailable->setGeometry(rect());
    if (!m_main)
        return;
    m_main->setGeometry(rect());
    const int W = width();
    const int H = height();
    int y = 0;
    // The gaps above (22) and below (16) shrink with the block. A player 360 high, fully open,
    // spans 22 to 382 and puts the header at 398; at half way it spans 11 to 191 and the header is
    // at 199. The "+ 1" below is there because QRect::bottom is the last row inside the rectangle.
    if (m_videoMotion->value() > 0) {
        // During a drag the player keeps its size: only the handle and the transcript move. While
        // Hide or Show runs, the block and the space around it open or close together.
        const QSizeF size = youTubeSourceReader::playerSize(m_dragging ? std::optional<double>(m_dragStart) : m_preferredHeight, W, H);
        const QRect frame(int(std::round((W - size.width()) / 2)), int(std::round(22 * m_videoMotion->value())),
                          int(std::round(size.width())), int(std::round(size.height() * m_videoMotion->value())));
        m_frame->setGeometry(frame);
        m_frame->show();
        if (m_playerWidget) {
            const QRect inner = m_frame->rect();
            // A child widget paints over the frame's rounded corners, so it gets a mask with the
            // same radius of 13. The mask is made again only when the size changes, not on each
            // layout pass.
            if (m_playerWidget->geometry() != inner) {
                m_playerWidget->setGeometry(inner);
                QPainterPath clip;
                clip.addRoundedRect(QRectF(inner), 13, 13);
                m_playerWidget->setMask(QRegion(clip.toFillPolygon().toPolygon()));
            }
        }
        y = frame.bottom() + 1 + int(std::round(16 * m_videoMotion->value()));
    } else {
        m_frame->hide();
    }
    // The width is fixed before the height is read, since the wrapping of the title and of the
    // buttons depends on it.
    m_header->setFixedWidth(W);
    const int headerHeight = m_header->layout()->hasHeightForWidth() ? m_header->layout()->heightForWidth(W)
                                                                     : m_header->sizeHint().height();
    m_header->setGeometry(0, y, W, headerHeight);
    y += headerHeight;
    // Shifts the handle and the transcript while a drag runs. With the header ending at 482, an
    // offset of 100 and a height of 900, the handle stands at 582 and the panel fills 600 to 900.
    // Both were made after the frame and the header, so an upward drag draws them on top.
    const int offset = m_videoVisible ? int(std::round(m_dragOffset)) : 0;
    if (m_videoVisible) {
        m_hiddenDivider->hide();
        m_handle->setGeometry(0, y + offset, W, 18);
        m_handle->show();
        y += 18;
    } else {
        m_handle->hide();
        m_hiddenDivider->setGeometry(0, y, W, 1);
        m_hiddenDivider->show();
        y += 1;
    }
    m_panel->setCompact(youTubeSourceReader::isCompact(W));
    // A very low pane can leave nothing below the handle; the height then stops at 0 instead of
    // going negative.
    m_panel->setGeometry(0, y + offset, W, std::max(H - y - offset, 0));
    m_handle->update();
}

void YouTubeSourceReader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The progress page is not in a layout, so it has to be resized by hand like the others.
    if (m_building)
        m_building->setGeometry(rect());
    layoutMain();
}

void YouTubeSourceReader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The module is loaded when a video is first shown.
    ensurePlayer();
}

// The header's button, the unavailable page and links from the player come together here, so an
// opener given in the services catches them all.
void YouTubeSourceReader::openLink(const QUrl& url) const { externalLinks::open(url, m_services.linkOpener); }

void YouTubeSourceReader::applyLook()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::textBackground());
    setPalette(p);
    // The parts are optional because this also runs from the constructor and during a build, when
    // none of them exist.
    if (m_header)
        m_header->applyLook();
    if (m_hiddenDivider) {
        QPalette d = m_hiddenDivider->palette();
        d.setColor(QPalette::Window, TovanPalette::separator());
        m_hiddenDivider->setPalette(d);
    }
    if (m_unavailable) {
        // Found by the object names given in buildUnavailable, so a renamed label has to be
        // renamed here too. The colour is drawn into the pixmap and can't follow the palette, so
        // the symbol is made again.
        if (auto* symbol = m_unavailable->findChild<QLabel*>(QStringLiteral("sourceSymbol")))
            symbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("play.rectangle"), TovanPalette::secondaryLabel(), 13));
        if (auto* label = m_unavailable->findChild<QLabel*>(QStringLiteral("sourceLabel")))
            readerInk(label, TovanPalette::secondaryLabel());
        if (auto* open = qobject_cast<QPushButton*>(m_unavailableOpen)) {
            readerInk(open, TovanPalette::link());
            open->setIcon(TovanSymbols::icon(QStringLiteral("arrow.up.right.square"), TovanPalette::link()));
        }
    }
}

void YouTubeSourceReader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyLook sets this widget's palette, which sends another PaletteChange here; the flag keeps
    // that one from starting applyLook again without end.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && !m_applyingLook) {
        m_applyingLook = true;
        applyLook();
        m_applyingLook = false;
    }
}

} // namespace tovan
