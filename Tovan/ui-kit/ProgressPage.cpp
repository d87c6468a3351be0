#include "ui-kit/ProgressPage.h"

#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanPalette.h"

#include <QLabel>
#include <QPainter>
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

} // namespace tovan
