/*
 * Puts up a modal card over its parent for naming something and choosing a generated look, then
 * hands both to the caller's creation task. The constructor builds the widgets once; afterwards
 * the name text and m_creating decide through refresh whether the create button works, while
 * m_appearanceID decides what both artworks show. Showing the popup starts the entrance, and
 * closing runs the same transition backwards and hides the widget at its end. The private widgets
 * above the class mostly paint: the card draws the bands and dividers for plain child widgets that
 * only reserve the space. Size changes of the parent arrive through an event filter, which keeps
 * the popup covering it and the card centred.
 */
#include "ui-kit/TovanCreationPopup.h"

#include "ui-kit/ModalFocusScope.h"

#include "foundation/Async.h"
#include "foundation/TextFolding.h"
#include "ui-kit/CachedPicture.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/IdentityArtworkView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tovan {

namespace {
// Factor from design points to widget pixels. Painting uses it unrounded, while layouts and fixed
// sizes go through px, so the two can differ by a fraction: 30 points are 21.6 when painted and 22
// in a layout.
constexpr double k = TovanCreationPopup::kScale;
// Counts for the whole process, across popups, because the cached picture it measures also
// outlives a single card.
int g_shadowedBodiesMade = 0;
int px(double designPoints)
{
    return int(std::lround(designPoints * k));
}
// Asked for at each paint instead of being kept in a member, so no widget here holds on to a
// colour from an earlier scheme.
QColor secondary()
{
    return TovanPalette::secondaryLabel();
}

// The popup's painted buttons: close (circle), cancel and shuffle (capsules), create (filled capsule).
class CreationPopupButton : public QAbstractButton {
public:
    enum class Kind { close, cancel, shuffle, create };
    CreationPopupButton(Kind kind, QWidget* parent)
        : QAbstractButton(parent)
        , m_kind(kind)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Reached by Tab (the ring shows it); a click leaves focus in the name field.
        setFocusPolicy(Qt::TabFocus);
        switch (kind) {
        case Kind::close:
            setFixedSize(px(34), px(34));
            setAccessibleName(TovanCreationPopup::tr("Close"));
            break;
        case Kind::cancel:
            setFixedSize(px(118), px(50));
            setText(TovanCreationPopup::tr("Cancel"));
            break;
        case Kind::shuffle: {
            setText(TovanCreationPopup::tr("Shuffle look"));
            const QFontMetricsF fm(font13());
            // Padding of 16 on both sides, a 13 icon, a gap of 6 and the text, the same numbers
            // paintEvent lays out with; change them together. The fixed parts come to 51 × 0.72 =
            // 36.72 pixels, and the sum is rounded up so the text is not cut. The text has to be
            // set before this line, since it is measured here.
            setFixedSize(int(std::ceil(2 * 16 * k + 13 * k + 6 * k + fm.horizontalAdvance(text()))), px(40));
            break;
        }
        case Kind::create:
            setFixedSize(px(216), px(50));
            break;
        }
        // A circle and three capsules: the ring follows their shape.
        setProperty("focusRingRadius", height() / 2.0);
    }
    // Safe to repeat with the same value: the timer is made only when there is none and deleted
    // only when there is one. It exists just while creating, so an idle button causes no repaints;
    // at 33 ms the spinner gets about 30 frames a second.
    void setCreating(bool creating)
    {
        m_creating = creating;
        if (creating && !m_spin) {
            m_spin = new QTimer(this);
            m_spin->setInterval(33);
            connect(m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
            m_spin->start();
        } else if (!creating && m_spin) {
            delete m_spin;
            m_spin = nullptr;
        }
        update();
    }
    bool isHovered() const { return m_hovered; }

protected:
    // Shared by the constructor, which measures the shuffle text, and paintEvent, which draws it.
    // With two different fonts the fixed width would no longer fit the text.
    static QFont font13() { return TovanFonts::font(13 * k, FontWeight::semibold); }

    void enterEvent(QEnterEvent* e) override
    {
        setHover(true);
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override
    {
        setHover(false);
        QAbstractButton::leaveEvent(e);
    }
    // Moves m_hover towards 1 or 0 over 120 ms and repaints at each step. The start is the blend
    // as it stands, so a pointer that leaves at 0.6 begins the way back from 0.6 and not from 1.
    // Each animation deletes itself when it stops.
    void setHover(bool hovered)
    {
        m_hovered = hovered;
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(m_hover);
        animation->setEndValue(hovered ? 1.0 : 0.0);
        animation->setDuration(120);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_hover = v.toDouble();
            update();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Linear blend between the resting and hovered alpha factors. For the cancel fill, 0.025
        // at rest and 0.14 hovered, a half-way m_hover of 0.5 gives 0.0825.
        const auto mixAlpha = [&](double rest, double hover) { return rest + (hover - rest) * m_hover; };
        switch (m_kind) {
        case Kind::close:
            p.setPen(Qt::NoPen);
            p.setBrush(TovanPalette::withAlphaScaled(secondary(), mixAlpha(0, 0.12)));
            p.drawEllipse(r);
            TovanSymbols::paint(&p, QRectF(r.center() - QPointF(7 * k, 7 * k), QSizeF(14 * k, 14 * k)),
                                QStringLiteral("xmark"), secondary());
            break;
        case Kind::cancel: {
            // Inset by half a pixel because a stroke straddles its path: the one-pixel outline
            // then fills the outermost pixel row instead of being half cut off by the widget's
            // edge.
            const QPainterPath shape = kit::capsule(r.adjusted(0.5, 0.5, -0.5, -0.5));
            p.fillPath(shape, TovanPalette::withAlphaScaled(secondary(), mixAlpha(0.025, 0.14)));
            p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary(), mixAlpha(0.16, 0.24)), 1));
            p.setFont(TovanFonts::font(15 * k, FontWeight::semibold));
            p.setPen(TovanPalette::label());
            p.drawText(r, Qt::AlignCenter, text());
            break;
        }
        case Kind::shuffle: {
            p.fillPath(kit::capsule(r), TovanPalette::withAlphaScaled(secondary(), mixAlpha(0.08, 0.15)));
            const double icon = 13 * k;
            const double x = 16 * k;
            TovanSymbols::paint(&p, QRectF(x, (r.height() - icon) / 2, icon, icon),
                                QStringLiteral("arrow.triangle.2.circlepath"), TovanPalette::label());
            p.setFont(font13());
            p.setPen(TovanPalette::label());
            // The rectangle is as wide as the whole button and so reaches past its right edge.
            // This has no effect on the left-aligned text, whose room was reserved in the
            // constructor.
            p.drawText(QRectF(x + icon + 6 * k, 0, r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
            break;
        }
        case Kind::create: {
            // While creating, refresh also disables the button, so the spinner and its label are
            // drawn in the disabled colours. This kind has no hover blend.
            const bool enabled = isEnabled();
            p.fillPath(kit::capsule(r), enabled ? TovanPalette::label() : TovanPalette::withAlphaScaled(secondary(), 0.09));
            const QColor ink = enabled ? TovanPalette::windowBackground() : secondary();
            const QFont font = TovanFonts::font(15 * k, FontWeight::semibold);
            const QString label = m_creating ? TovanCreationPopup::tr("Creating…") : text();
            const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
            const double glyph = 15 * k, gap = 10 * k;
            // Centres text, gap and glyph as one group. On the 156 pixel wide button with a text
            // of 60, x is (156 - 60 - 7.2 - 10.8) / 2 = 39, and the glyph ends at 117, leaving 39
            // on the right as well. The text is measured for the label actually shown, so the
            // group is centred again when the label changes.
            double x = (r.width() - textWidth - gap - glyph) / 2;
            p.setFont(font);
            p.setPen(ink);
            p.drawText(QRectF(x, 0, textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
            x += textWidth + gap;
            const QRectF glyphRect(x, (r.height() - glyph) / 2, glyph, glyph);
            if (m_creating) {
                // Indeterminate spinner: a turning arc, phase from the wall clock.
                const double turn = std::fmod(QDateTime::currentMSecsSinceEpoch() / 1000.0, 1.0) * 360.0;
                p.setPen(QPen(ink, 1.6 * k + 0.4, Qt::SolidLine, Qt::RoundCap));
                // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
                // o'clock, so the negated start makes the three-quarter arc turn clockwise. A
                // quarter of a second into a turn the start is -90 × 16 = -1440. The rectangle is
                // inset to keep the thick pen within the glyph's square.
                p.drawArc(glyphRect.adjusted(1, 1, -1, -1), int(-turn * 16), 270 * 16);
            } else {
                TovanSymbols::paint(&p, glyphRect, QStringLiteral("arrow.right"), ink);
            }
            break;
        }
        }
    }

private:
    Kind m_kind;
    bool m_hovered = false;
    // The painted blend, from 0 at rest to 1 fully hovered; it trails m_hovered while an animation
    // runs.
    double m_hover = 0;
    bool m_creating = false;
    // Non-null exactly while m_creating is true.
    QTimer* m_spin = nullptr;
};

// The card's chrome: shadow in the outer margin, window-coloured rounded body, hairline border,
// the footer's faint band and the two dividers.
class CreationPopupCard : public QWidget {
public:
    using QWidget::QWidget;
    // The footer and the dividers must be direct children of the card, because paintEvent uses
    // their geometry unmapped as card coordinates.
    QWidget* footer = nullptr;
    QList<QWidget*> dividers;
    // Told at every paint: the card is on screen.
    std::function<void()> drawn;
    // The visible card without the margin kept for its shadow, in card coordinates. The popup's
    // mouse handling uses it too, so changing the inset also moves the border between a click on
    // the card and a click on the backdrop.
    QRectF body() const { return QRectF(rect()).adjusted(30 * k, 30 * k, -30 * k, -30 * k); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF b = body();
        paintShadowedBody(p);
        p.save();
        // The clip keeps the square-cornered footer band and the dividers inside the rounded body.
        // It is dropped again before the border is stroked, which would otherwise lose part of its
        // edge.
        p.setClipPath(kit::continuousRoundedRect(b, 28 * k));
        // The band is stretched down by the shadow margin and the clip trims the excess. The
        // layout ends the footer 22 pixels above the card's bottom, but the body ends 21.6 above
        // it, so without the stretch a thin strip would stay uncoloured.
        if (footer)
            p.fillRect(QRectF(footer->geometry()).adjusted(0, 0, 0, 30 * k), TovanPalette::withAlphaScaled(secondary(), 0.035));
        for (auto* divider : dividers)
            p.fillRect(QRectF(divider->geometry()), TovanPalette::withAlphaScaled(TovanPalette::separator(), 0.65));
        p.restore();
        p.strokePath(kit::continuousRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 28 * k),
                     QPen(TovanPalette::withAlphaScaled(secondary(), 0.12), 1));
        if (drawn)
            drawn();
    }

private:
    // The shadow and the filled body, blurred once for a size and a scheme: every frame of the
    // entrance and every blink of the field's cursor repaint the card, and blurring the shadow each
    // time held the popup's first frame back for most of a second on a busy machine. A popup is
    // made anew at every opening, so the picture is kept beyond the card: only the first opening at
    // a size and scheme blurs.
    void paintShadowedBody(QPainter& painter)
    {
        const QColor fill = TovanPalette::windowBackground();
        // The scheme enters the key as the fill colour in eight hex digits, ffffffff for opaque
        // white. Anything else in the picture that came to vary on its own would have to join the
        // key, or a stale picture would be reused.
        cachedPicture::paint(painter, QStringLiteral("creation-card|%1").arg(fill.rgba(), 8, 16, QLatin1Char('0')),
                             QRectF(rect()), 0, [this, fill](QPainter& p, const QRectF& area) {
                                 ++g_shadowedBodiesMade;
                                 // The area handed in need not start at the origin, so the body is
                                 // shifted by its top left corner.
                                 const QRectF b = body().translated(area.topLeft());
                                 const QPainterPath shape = kit::continuousRoundedRect(b, 28 * k);
                                 // Drawn as it stands, never turned or scaled: at the device's own
                                 // scale, a quarter of the pixels of the emblems' 2× (84–119 ms down
                                 // to 18–20 ms here), and the same to the eye.
                                 TovanShadow::paintLayer(p, b, TovanPalette::withAlphaScaled(Qt::black, 0.24), 34 * k,
                                                         {0, 18 * k}, [&](QPainter& lp) { lp.fillPath(shape, fill); }, 1.0);
                             });
    }
};

// The name field's rounded frame: accent ring while focused, hairline otherwise.
class NameFieldFrame : public QWidget {
public:
    NameFieldFrame(QWidget* parent)
        : QWidget(parent)
    {
    }
    // Set by buildCard after construction, hence the null check in paintEvent. Focus changes of
    // the field do not repaint this frame by themselves; the popup's event filter asks for that.
    QLineEdit* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool focused = field && field->hasFocus();
        const double line = focused ? 2 : 1;
        // The inset is half the line's width, 1 for the focus ring and 0.5 for the hairline, so
        // both strokes touch the widget's edge without being cut.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 15 * k);
        p.fillPath(shape, TovanPalette::textBackground());
        p.strokePath(shape, QPen(focused ? TovanPalette::withAlphaScaled(TovanPalette::accent(), 0.72) : TovanPalette::withAlphaScaled(secondary(), 0.22), line));
    }
};

// The look row's faint rounded band.
class LookRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16 * k);
        p.fillPath(shape, TovanPalette::withAlphaScaled(secondary(), 0.055));
        p.strokePath(shape, QPen(TovanPalette::withAlphaScaled(secondary(), 0.12), 1));
    }
};

// Its ink follows the scheme: the popup may stay open while the appearance changes.
QLabel* textLabel(const QString& text, double size, FontWeight weight, SemanticColor ink, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Most of these texts come from the caller. Left to detect the format itself, QLabel would
    // render a text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(TovanFonts::font(size * k, weight));
    schemeInk::follow(label, QPalette::WindowText, ink);
    return label;
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = textLabel(text.toUpper(), 11, FontWeight::semibold, SemanticColor::secondaryLabel, parent);
    // Starts from the label's own font so that the scaled size and weight set by textLabel
    // survive; only the spacing is added, 1.25 × 0.72 = 0.9 pixels a letter.
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.25 * k);
    label->setFont(f);
    return label;
}
} // namespace

// The look's identifier has to exist before buildCard, which draws both artworks from it, and
// refresh needs the button and frame that buildCard makes. Nothing is shown here: the entrance
// begins in showEvent.
TovanCreationPopup::TovanCreationPopup(TovanCreationPopupConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_configuration(std::move(configuration))
    , m_appearanceID(QUuid::createUuid())
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Not by a click: a press on the backdrop or the card's blank parts leaves the keyboard in the
    // name field (taken by the popup itself, typed text went nowhere).
    setFocusPolicy(Qt::TabFocus);
    new ModalFocusScope(this); // Tab stays inside while it shows
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    buildCard();
    refresh();
}

// Asked anew for each transition, so a changed setting applies from the next one on; an animation
// already running keeps the answer it started with.
bool TovanCreationPopup::reduceMotion() const
{
    return TovanMotionPreference::shared().reduceMotion();
}

// Runs once, from the constructor. The artworks and the error text come last because they need the
// finished rows and the card's fixed width: replaceArtworks inserts into both rows, and
// setErrorMessage makes the first measurement of the card.
void TovanCreationPopup::buildCard()
{
    auto* card = new CreationPopupCard(this);
    m_card = card;
    // Only the first paint of a showing starts the clock. If later ones restarted it, a blinking
    // cursor could keep takesBackdropClicks false for good.
    card->drawn = [this] {
        if (!m_drawnAt.isValid())
            m_drawnAt.start();
    };
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(px(30), px(30), px(30), px(30));
    outer->setSpacing(0);

    // Header.
    auto* header = new QWidget(card);
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(px(30), px(24), px(30), px(24));
    m_headerRow->setSpacing(px(18));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(px(4));
    titles->addWidget(textLabel(m_configuration.title, 25, FontWeight::bold, SemanticColor::label, header));
    auto* subtitle = textLabel(m_configuration.subtitle, 15, FontWeight::regular, SemanticColor::secondaryLabel, header);
    // A long subtitle may neither wrap nor ask for its full width. With the ignored size hint it
    // takes what the row has left and is cut there, instead of pushing the close button out of the
    // fixed-width card.
    subtitle->setWordWrap(false);
    subtitle->setMinimumWidth(1);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(subtitle);
    m_headerRow->addLayout(titles, 1);
    m_headerRow->addSpacing(px(16));
    m_closeButton = new CreationPopupButton(CreationPopupButton::Kind::close, header);
    m_headerRow->addWidget(m_closeButton);
    connect(m_closeButton, &QAbstractButton::clicked, this, &TovanCreationPopup::dismiss);

    // Makes an empty one-pixel widget that only holds a place in the column; the card paints the
    // line at its geometry. The height is not scaled, so it stays a hairline.
    auto divider = [&] {
        auto* d = new QWidget(card);
        d->setFixedHeight(1);
        card->dividers.append(d);
        return d;
    };

    // Body.
    auto* body = new QWidget(card);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(px(30), px(26), px(30), px(26));
    bodyColumn->setSpacing(px(26));

    auto* nameSection = new QVBoxLayout;
    nameSection->setSpacing(px(10));
    nameSection->addWidget(sectionLabel(m_configuration.fieldTitle, body));
    auto* frame = new NameFieldFrame(body);
    m_fieldFrame = frame;
    frame->setFixedHeight(px(56));
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(px(18), 0, px(18), 0);
    m_field = new QLineEdit(frame);
    frame->field = m_field;
    m_field->setFrame(false);
    m_field->setPlaceholderText(m_configuration.placeholder);
    // Named by its label as written (the label shows it in capitals); the placeholder is an example.
    m_field->setAccessibleName(m_configuration.fieldTitle);
    m_field->setFont(TovanFonts::font(17 * k));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The frame behind it draws the field; its text follows the scheme (a style sheet would keep
    // the palette it was polished with).
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    schemeInk::follow(m_field, QPalette::Text, SemanticColor::label);
    m_field->installEventFilter(this);
    frameRow->addWidget(m_field);
    nameSection->addWidget(frame);
    bodyColumn->addLayout(nameSection);
    // Also runs for text set from code, so setName is limited and refreshed the same way. When the
    // text is too long, setText calls this handler again with the shortened one, which passes the
    // check and does the refresh; the outer call therefore just returns. This ends because
    // limitedName leaves an already limited text unchanged.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString limited = limitedName(text);
        if (limited != text) {
            m_field->setText(limited);
            return;
        }
        refresh();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &TovanCreationPopup::submit);

    auto* lookSection = new QVBoxLayout;
    lookSection->setSpacing(px(10));
    lookSection->addWidget(sectionLabel(tr("Look"), body));
    auto* lookRow = new LookRow(body);
    lookRow->setFixedHeight(px(78));
    m_lookRow = new QHBoxLayout(lookRow);
    m_lookRow->setContentsMargins(px(14), 0, px(14), 0);
    m_lookRow->setSpacing(px(16));
    auto* lookTexts = new QVBoxLayout;
    lookTexts->setSpacing(px(3));
    // Centred as a pair; the row's height is not theirs to share out.
    lookTexts->addStretch(1);
    lookTexts->addWidget(textLabel(m_configuration.lookTitle, 14, FontWeight::semibold, SemanticColor::label, lookRow));
    lookTexts->addWidget(textLabel(m_configuration.lookSubtitle, 13, FontWeight::regular, SemanticColor::secondaryLabel, lookRow));
    lookTexts->addStretch(1);
    m_lookRow->addLayout(lookTexts);
    m_lookRow->addStretch(1);
    m_shuffleButton = new CreationPopupButton(CreationPopupButton::Kind::shuffle, lookRow);
    m_shuffleButton->setToolTip(m_configuration.shuffleHelp);
    connect(m_shuffleButton, &QAbstractButton::clicked, this, &TovanCreationPopup::shuffleLook);
    m_lookRow->addWidget(m_shuffleButton);
    lookSection->addWidget(lookRow);
    bodyColumn->addLayout(lookSection);

    m_errorLine = new QWidget(body);
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(px(6));
    const QColor red = TovanPalette::color(SemanticColor::red);
    auto* errorIcon = new QLabel(m_errorLine);
    errorIcon->setPixmap(TovanSymbols::pixmap(QStringLiteral("exclamationmark.circle.fill"), red, px(12) + 1));
    errorRow->addWidget(errorIcon);
    m_errorText = textLabel(QString(), 12, FontWeight::regular, SemanticColor::red, m_errorLine);
    // A wrapped message can take several lines, so the card's height depends on it;
    // setErrorMessage measures the card again for that reason.
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    bodyColumn->addWidget(m_errorLine);

    // Footer.
    auto* footer = new QWidget(card);
    card->footer = footer;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(px(30), px(20), px(30), px(20));
    footerRow->setSpacing(px(14));
    footerRow->addWidget(textLabel(m_configuration.footerNote, 14, FontWeight::regular, SemanticColor::tertiaryLabel, footer));
    footerRow->addStretch(1);
    m_cancelButton = new CreationPopupButton(CreationPopupButton::Kind::cancel, footer);
    connect(m_cancelButton, &QAbstractButton::clicked, this, &TovanCreationPopup::dismiss);
    footerRow->addWidget(m_cancelButton);
    m_createButton = new CreationPopupButton(CreationPopupButton::Kind::create, footer);
    m_createButton->setText(m_configuration.primaryTitle);
    connect(m_createButton, &QAbstractButton::clicked, this, &TovanCreationPopup::submit);
    footerRow->addWidget(m_createButton);

    outer->addWidget(header);
    outer->addWidget(divider());
    outer->addWidget(body);
    outer->addWidget(divider());
    outer->addWidget(footer);

    // The body is px(700) = 504 pixels wide and the shadow margins add 22 on each side, 548 in
    // all. With the width fixed, adjustSize can change only the height.
    card->setFixedWidth(px(700) + 2 * px(30));
    replaceArtworks(false);
    setErrorMessage(m_configuration.errorMessage);
}

// Replaces both artworks with ones made for the current m_appearanceID, so the header and the look
// row always agree. The header's is swapped at once; only the one in the look row can animate.
// Without an artwork function both pointers stay null and the rows simply have no picture.
void TovanCreationPopup::replaceArtworks(bool animate)
{
    if (!m_configuration.artwork)
        return;
    QWidget* header = m_headerRow->parentWidget();
    if (m_headerArtwork) {
        m_headerRow->removeWidget(m_headerArtwork);
        delete m_headerArtwork;
    }
    m_headerArtwork = m_configuration.artwork(m_appearanceID, 60 * k, header);
    m_headerRow->insertWidget(0, m_headerArtwork);

    QWidget* lookRow = m_lookRow->parentWidget();
    QWidget* old = m_lookArtwork;
    m_lookArtwork = m_configuration.artwork(m_appearanceID, 54 * k, lookRow);
    if (old) {
        // Read before the swap, as the new widget has no place of its own until the layout next
        // runs. Handing it the old geometry lets it grow in on the right spot from its first
        // frame.
        const QRect place = old->geometry();
        // The layout hands back the item that held the old widget; it is ours to delete.
        delete m_lookRow->replaceWidget(old, m_lookArtwork);
        m_lookArtwork->setGeometry(place);
        // Null when the caller's artwork is another kind of widget. Such a widget cannot play the
        // transition and is deleted at once.
        auto* leaving = qobject_cast<IdentityArtworkView*>(old);
        if (animate && leaving) {
            // The old look shrinks away where it stood while the new one grows in.
            leaving->setParent(lookRow);
            leaving->setGeometry(place);
            leaving->show();
            leaving->raise();
            // A child of the widget it animates, so both go together. The widget is removed with
            // deleteLater because the finished signal comes from this very child, which a direct
            // delete would destroy in the middle of its own signal.
            auto* out = new QVariantAnimation(leaving);
            out->setStartValue(1.0);
            out->setEndValue(0.0);
            out->setDuration(180);
            out->setEasingCurve(QEasingCurve::OutCubic);
            const bool fadeOnly = reduceMotion();
            connect(out, &QVariantAnimation::valueChanged, leaving,
                    [leaving, fadeOnly](const QVariant& v) { leaving->setTransition(fadeOnly ? 1.0 : v.toDouble(), v.toDouble()); });
            connect(out, &QVariantAnimation::finished, leaving, &QObject::deleteLater);
            out->start();
        } else {
            delete old;
        }
    } else {
        m_lookRow->insertWidget(0, m_lookArtwork);
    }
    if (auto* entering = qobject_cast<IdentityArtworkView*>(m_lookArtwork); entering && animate) {
        const bool fadeOnly = reduceMotion();
        // Hides the new look before its first paint; otherwise it could flash at full strength
        // before the animation's first step. With fadeOnly the first value stays 1 and only the
        // second one moves.
        entering->setTransition(fadeOnly ? 1.0 : 0.0, 0.0);
        auto* in = new QVariantAnimation(entering);
        in->setStartValue(0.0);
        in->setEndValue(1.0);
        in->setDuration(180);
        in->setEasingCurve(QEasingCurve::OutCubic);
        connect(in, &QVariantAnimation::valueChanged, entering,
                [entering, fadeOnly](const QVariant& v) { entering->setTransition(fadeOnly ? 1.0 : v.toDouble(), v.toDouble()); });
        in->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Stores and shows the message, then fits and centres the card again. Visibility depends on
// whether there is a message and not on its text: an empty string still shows the line with its
// icon, and only nullopt hides it.
void TovanCreationPopup::setErrorMessage(const std::optional<QString>& message)
{
    m_configuration.errorMessage = message;
    if (!m_errorText)
        return;
    m_errorText->setText(message.value_or(QString()));
    m_errorLine->setVisible(message.has_value());
    m_card->adjustSize();
    if (auto* l = layout())
        l->activate();
    // A made-up resize event, passed straight to the popup's own filter to reuse its centring
    // code. Nothing has really changed size, and the filter looks only at the event's type.
    QResizeEvent resize(size(), size());
    eventFilter(parentWidget(), &resize);
}

// Counts user-perceived characters and not UTF-16 units, so an emoji built from several units
// counts once and is never split. 80 characters pass unchanged and of 81 the last is dropped.
// Spaces count too, as the raw text is measured before any trimming.
QString TovanCreationPopup::limitedName(const QString& text)
{
    if (text::graphemeCount(text) <= kNameLimit)
        return text;
    return text::graphemePrefix(text, kNameLimit);
}

QString TovanCreationPopup::name() const
{
    return m_field->text();
}

void TovanCreationPopup::setName(const QString& name)
{
    m_field->setText(name);
}

QString TovanCreationPopup::trimmedName() const
{
    return text::trimmed(m_field->text());
}

// A name made only of spaces counts as empty. The check on m_creating is what keeps a second
// submit out while one is running.
bool TovanCreationPopup::canCreate() const
{
    return !trimmedName().isEmpty() && !m_creating;
}

// Brings the widgets in line with the name and m_creating. Neither does so by itself, so call this
// after each change of m_creating; text changes arrive through the field's signal. The cast relies
// on buildCard having made the button as a CreationPopupButton.
void TovanCreationPopup::refresh()
{
    m_createButton->setEnabled(canCreate());
    static_cast<CreationPopupButton*>(m_createButton)->setCreating(m_creating);
    m_fieldFrame->update();
}

void TovanCreationPopup::submit()
{
    if (!canCreate())
        return;
    // Set before anything else: a second click or Return in the same moment finds canCreate false.
    m_creating = true;
    refresh();
    // Look and name are copied before the task starts. The field and the shuffle button stay
    // usable meanwhile, and what is changed there does not reach the request under way.
    const QUuid look = m_appearanceID;
    const QString name = trimmedName();
    if (!m_configuration.create) {
        m_creating = false;
        refresh();
        return;
    }
    // A result of true closes the popup. With false, or an exception, it stays open with its name
    // and look untouched and the button working again, ready for another try.
    async::start(
        this, m_configuration.create(name, look),
        [this](bool created) {
            if (created)
                dismiss();
            m_creating = false;
            refresh();
        },
        [this](std::exception_ptr) {
            // The caller reports failure through its error text; a thrown error counts as "not created".
            m_creating = false;
            refresh();
        });
}

// The caller's flag is written on every call, even a repeated one, so setPresented must cope with
// several false in a row. The rest happens once: m_dismissed is never cleared, so a popup is good
// for one closing. Creation in progress does not hold this back.
void TovanCreationPopup::dismiss()
{
    if (m_configuration.setPresented)
        m_configuration.setPresented(false);
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (reduceMotion()) {
        hide();
        return;
    }
    runTransition(0, true);
}

// Half way through a scaling transition this is 0.985 + 0.015 × 0.5 = 0.9925. A transition that
// only fades keeps 1.
double TovanCreationPopup::cardScale() const
{
    return m_transitionScales ? kEntranceScale + (1 - kEntranceScale) * m_presence : 1.0;
}

void TovanCreationPopup::setPresence(double presence)
{
    m_presence = presence;
    const bool atRest = presence >= 1;
    // At rest the card carries no effect at all and paints directly. The effect is made again when
    // a transition next needs it, and the cast below holds only while nothing else puts a
    // different effect on the card.
    if (atRest) {
        m_card->setGraphicsEffect(nullptr); // deletes it
        return;
    }
    auto* effect = static_cast<ScaleFadeEffect*>(m_card->graphicsEffect());
    if (!effect) {
        effect = new ScaleFadeEffect(m_card);
        m_card->setGraphicsEffect(effect);
    }
    // cardScale reads m_presence, which is why that is assigned at the top of this method.
    effect->set(cardScale(), presence);
}

// Starts from the current presence, so closing during the entrance at 0.4 fades from 0.4 without a
// jump. A transition stopped half way does not emit finished, so an interrupted one neither forces
// its end value nor hides the popup. Stopping it also lets it delete itself, and the QPointer then
// clears.
void TovanCreationPopup::runTransition(double to, bool scales)
{
    if (m_fade)
        m_fade->stop();
    m_transitionScales = scales;
    auto* animation = new QVariantAnimation(this);
    m_fade = animation;
    animation->setStartValue(m_presence);
    animation->setEndValue(to);
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPresence(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        setPresence(to);
        if (to <= 0)
            hide();
    });
    // Puts the starting state on the card before it can paint. showEvent sets m_presence to 0
    // directly, without touching the effect, so otherwise the card might appear at full strength
    // for a frame.
    setPresence(m_presence);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// With reduced motion the new look simply replaces the old one. The name is left alone.
void TovanCreationPopup::shuffleLook()
{
    m_appearanceID = QUuid::createUuid();
    replaceArtworks(!reduceMotion());
}

// Watches the parent for its size and the field for its focus. It only observes: the events still
// go on to the objects they were meant for.
bool TovanCreationPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_card->adjustSize();
        // The shadow margin is equal on all sides, so centring the whole widget centres the
        // visible body too. In a parent 1000 wide the 548 wide card lands at x = 226; in a parent
        // smaller than the card the position turns negative and both sides overhang alike.
        m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    } else if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_fieldFrame->update();
    }
    return QWidget::eventFilter(watched, event);
}

void TovanCreationPopup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing has to earn its backdrop clicks again, counted from its own first paint.
    m_drawnAt.invalidate();
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    raise();
    // Enters with a fade, and with a slight growth unless motion is reduced.
    if (!m_dismissed) {
        m_presence = 0;
        runTransition(1, !reduceMotion());
    }
    // Runs at each showing, after the entrance has been started, and does not depend on
    // m_dismissed.
    if (m_configuration.prepare)
        m_configuration.prepare();
    // On the next turn, once the field can take focus.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

// Gets only the keys that the focused child did not take. Escape closes even while a creation
// runs.
void TovanCreationPopup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A button Tab reached answers Return itself (Cancel cancels); the field has submitted
        // already through returnPressed and passes the key on.
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        // The focus widget is the application's, so it may lie outside this popup; only a button
        // inside it is clicked. A disabled button still uses up the key without submitting.
        if (button && isAncestorOf(button)) {
            if (button->isEnabled())
                button->click();
        } else if (!m_field->hasFocus()) {
            submit();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TovanCreationPopup::takesBackdropClicks() const
{
    // Without a first paint the clock is invalid and has no meaningful elapsed time, so that is
    // checked first. With an interval of 400 ms, a press at 399 ms is ignored and one at 400 ms
    // closes.
    return m_drawnAt.isValid() && m_drawnAt.elapsed() >= QApplication::doubleClickInterval();
}

void TovanCreationPopup::mousePressEvent(QMouseEvent* event)
{
    // The transparent backdrop: a click anywhere outside the card closes the popup. Not a press
    // aimed at what lay there before it: one made while the popup was being made (a second press
    // on the button that opens it, waiting in the queue on a busy machine) or the second half of a
    // double click on that button.
    const QRectF visibleCard = static_cast<CreationPopupCard*>(m_card)->body().translated(m_card->pos());
    // Tested against the visible body, so a press on the shadow counts as outside. Presses on
    // blank parts of the card also arrive here, because plain widgets pass them up to their
    // parent, and this test keeps them from closing the popup. All presses are accepted below, so
    // none goes on to the widget underneath.
    if (!visibleCard.contains(event->position()) && takesBackdropClicks())
        dismiss();
    event->accept();
}

int TovanCreationPopup::shadowedBodiesMade()
{
    return g_shadowedBodiesMade;
}

} // namespace tovan
