#include "canvas/view/modes/CanvasSwitcherPanel.h"

#include "canvas/model/CanvasSwitcherPanelGeometry.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"

namespace tovan {

namespace canvasSwitcherPanelDetail {
constexpr Qt::WindowFlags panelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                                       | Qt::NoDropShadowWindowHint;
} // namespace canvasSwitcherPanelDetail

CanvasSwitcherPanel::CanvasSwitcherPanel(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme, ContinuousClock& clock)
    : QWidget(nullptr, canvasSwitcherPanelDetail::panelFlags)
    , m_switcher(new CanvasMagneticModeSwitcher(std::move(inputs), clock, this))
    , m_scheme(scheme)
{
    setWindowTitle(QStringLiteral("Notebook modes"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    const QSize size = canvasSwitcherPanel::panelSize.toSize();
    setFixedSize(size);
    m_switcher->setGeometry(QRect(QPoint(0, 0), size));
    setPalette(TovanPalette::palette(scheme));
    connect(m_switcher, &CanvasMagneticModeSwitcher::interactiveRegionChanged, this, &CanvasSwitcherPanel::refreshMask);
    refreshMask();
}

void CanvasSwitcherPanel::setContent(CanvasMagneticSwitcherInputs inputs, ColorScheme scheme)
{
    if (scheme != m_scheme) {
        m_scheme = scheme;
        setPalette(TovanPalette::palette(scheme));
        update();
    }
    m_switcher->setInputs(std::move(inputs));
}

void CanvasSwitcherPanel::attachTo(QWidget* window)
{
    hide();
    if (parentWidget() != window)
        setParent(window, canvasSwitcherPanelDetail::panelFlags);
}

void CanvasSwitcherPanel::refreshMask()
{
    setMask(m_switcher->interactiveRegion());
}

} // namespace tovan
