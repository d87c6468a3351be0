#include "ui-kit/ProgressPage.h"

#include "foundation/Async.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace tovan {

namespace {
namespace progresspage_detail {

// The desktop's indeterminate progress indicator: twelve spokes, the brightest one turning.
class Spinner : public QWidget {
public:
    static constexpr int spokes = 12;

    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("progressIndicator"));
        setFixedSize(32, 32);
        TovanAnimationClock::shared().subscribe(this, 1.0 / spokes);
    }
    ~Spinner() override { TovanAnimationClock::shared().unsubscribe(this); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        const int lead = progressIndicatorLeadSpoke(TovanAnimationClock::shared().now());
        QColor color = TovanPalette::secondaryLabel();
        const double baseAlpha = color.alphaF();
        QPen pen;
        pen.setWidthF(2.6);
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < spokes; ++i) {
            const int age = (lead - i + spokes) % spokes; // 0 is the brightest
            color.setAlphaF(baseAlpha * (1.0 - 0.75 * age / (spokes - 1)));
            pen.setColor(color);
            p.setPen(pen);
            p.save();
            p.rotate(360.0 * i / spokes);
            p.drawLine(QPointF(0, -7), QPointF(0, -13));
            p.restore();
        }
    }
};

} // namespace progresspage_detail
} // namespace

int progressIndicatorLeadSpoke(double seconds)
{
    // In doubles: the clock's seconds times twelve do not fit an int, and a cast of them froze the
    // spinner on one spoke.
    const int spokes = progresspage_detail::Spinner::spokes;
    const double step = std::fmod(std::floor(seconds * spokes), double(spokes));
    return step < 0 ? int(step) + spokes : int(step);
}

QWidget* makeProgressPage(const QString& label, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* spinner = new progresspage_detail::Spinner(page);
    auto* text = new QLabel(page);
    text->setObjectName(QStringLiteral("progressLabel"));
    text->setTextFormat(Qt::PlainText);
    text->setText(label);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

ServiceWaitPage::ServiceWaitPage(const QString& label, std::function<void()> tryAgain, ContinuousClock& clock,
                                 QWidget* parent)
    : QWidget(parent), m_clock(clock), m_labelled(!label.isEmpty()),
      m_spinner(new progresspage_detail::Spinner(this)), m_note(new QLabel(this)),
      m_tryAgain(new QPushButton(QStringLiteral("Try Again"), this))
{
    setObjectName(QStringLiteral("serviceWaitPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    if (m_labelled) {
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("progressLabel"));
        text->setTextFormat(Qt::PlainText);
        text->setText(label);
        layout->addWidget(text, 0, Qt::AlignHCenter);
    }
    m_note->setObjectName(QStringLiteral("stillWaiting"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setText(stillWaitingText());
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setFont(TovanFonts::font(TextStyle::body));
    layout->addSpacing(4);
    // The page's whole width: a wrapped label given only its hint's width cuts its last line.
    layout->addWidget(m_note);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_tryAgain->setAutoDefault(false);
    layout->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_tryAgain, &QPushButton::clicked, this, [this, tryAgain = std::move(tryAgain)] {
        wait();
        if (tryAgain)
            tryAgain();
    });
    setStillWaiting(false);
}

void ServiceWaitPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window brought back from the task bar keeps what it said; a page shown anew waits afresh.
    if (!event->spontaneous())
        wait();
}

void ServiceWaitPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        m_patience.cancel();
        setStillWaiting(false);
    }
}

void ServiceWaitPage::wait()
{
    setStillWaiting(false);
    m_patience = m_clock.schedule(async::servicePatience(), [this] { setStillWaiting(true); });
}

void ServiceWaitPage::setStillWaiting(bool waiting)
{
    const bool changed = waiting != m_stillWaiting;
    m_stillWaiting = waiting;
    // Unlabelled, the page is empty until then: the route capsule speaks for the first seconds.
    m_spinner->setVisible(m_labelled || waiting);
    m_note->setVisible(waiting);
    m_tryAgain->setVisible(waiting);
    if (!changed)
        return;
    // The note appears beside a spinner that has focus nowhere: it says itself.
    if (waiting)
        TovanAnnouncer::shared().announce(m_note, stillWaitingText());
    Q_EMIT stillWaitingChanged();
}

} // namespace tovan
