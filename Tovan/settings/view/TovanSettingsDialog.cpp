#include "settings/view/TovanSettingsDialog.h"

#include "settings/model/TovanSettingsAccount.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPalette.h"
#include "settings/view/SettingsSidebar.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace tovan {

namespace {
constexpr double settingsPanelRadius = 18;
} // namespace

QSize TovanSettingsDialog::panelSize(const QSize& content)
{
    return QSize(std::clamp(content.width() - 48, 620, 820), std::clamp(content.height() - 48, 440, 540));
}

TovanSettingsDialog::TovanSettingsDialog(Services services, QWidget* host)
    : QWidget(host), m_services(std::move(services)), m_reduceMotion(TovanMotionPreference::shared().reduceMotion())
{
    setObjectName(QStringLiteral("tovanSettingsDialog"));
    new ModalFocusScope(this); // Tab stays inside while it shows
    setAccessibleName(QStringLiteral("Close Settings"));
    setFocusPolicy(Qt::StrongFocus);
    // The user as the auth client has it now, so a name saved earlier in this run shows.
    const SupabaseUser user = m_services.account ? m_services.account->currentUser().value_or(SupabaseUser{}) : SupabaseUser{};
    m_model = new TovanSettingsModel(user, m_services.account, this);
    QPointer<TovanSettingsDialog> self(this);
    TovanSettingsView::Actions actions;
    actions.close = [self] {
        if (self)
            self->dismiss();
    };
    actions.signOut = m_services.signOut;
    actions.showDiagnostics = m_services.showDiagnostics;
    m_view = new TovanSettingsView(m_model, {user.email, user.createdAt}, std::move(actions), m_services.updater, this);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape belongs to the dialog while it is up, wherever the focus is in the window.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { dismiss(); });

    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = value.toDouble();
        update();
    });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] { transitionFinished(); });
    host->installEventFilter(this);
    place();
    raise();
    show();
    setFocus();
    animateTo(1, appearMilliseconds);
}

TovanSettingsDialog::~TovanSettingsDialog()
{
    m_view->cancelTasks();
}

QRect TovanSettingsDialog::panelGeometry() const
{
    const QSize size = panelSize(this->size());
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

double TovanSettingsDialog::panelScale() const
{
    if (m_reduceMotion)
        return 1;
    return enteringScale + (1 - enteringScale) * m_presence;
}

void TovanSettingsDialog::place()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_view->setGeometry(panelGeometry());
}

void TovanSettingsDialog::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    if (m_services.setNotPresented)
        m_services.setNotPresented();
    else
        leave();
}

void TovanSettingsDialog::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_dismissed = true;
    m_view->cancelTasks();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animateTo(0, m_reduceMotion ? appearMilliseconds : dismissMilliseconds);
}

void TovanSettingsDialog::animateTo(double presence, int milliseconds)
{
    m_transition.stop();
    // While it moves the panel is drawn from a picture, scaled and faded as one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_snapshot = m_view->grab();
    // Hidden with focus inside, the panel would pass it on to the page behind; cleared instead, it
    // goes back where it was when the dialog leaves.
    if (QWidget* focus = QApplication::focusWidget(); focus && m_view->isAncestorOf(focus))
        focus->clearFocus();
    m_view->hide();
    m_transition.setStartValue(m_presence);
    m_transition.setEndValue(presence);
    m_transition.setDuration(milliseconds);
    m_transition.setEasingCurve(QEasingCurve::OutCubic);
    m_transition.start();
}

void TovanSettingsDialog::transitionFinished()
{
    m_snapshot = QPixmap();
    if (m_leaving) {
        hide();
        deleteLater();
        return;
    }
    m_view->show();
    // Focus starts on the section shown, in the sidebar: a control a screen reader can name.
    if (QWidget* row = m_view->sidebar()->row(m_view->selection())) {
        if (KeyboardFocusRing::install().isKeyboardInUse())
            KeyboardFocusRing::giveKeyboardFocus(row);
        else
            row->setFocus(Qt::OtherFocusReason);
    } else {
        m_view->setFocus();
    }
    update();
}

void TovanSettingsDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF panel = panelGeometry();
    p.setOpacity(m_presence);
    const QPointF centre = panel.center();
    const double scale = panelScale();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    TovanShadow::paintRoundedRect(p, panel, settingsPanelRadius, QColor(0, 0, 0, 51), 24, QPointF(0, 8));
    if (!m_snapshot.isNull())
        p.drawPixmap(panel.topLeft(), m_snapshot);
}

bool TovanSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void TovanSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // The backdrop's cancel key, also while nothing inside holds the focus.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TovanSettingsDialog::mousePressEvent(QMouseEvent* event)
{
    // The backdrop takes every click outside the panel; a click inside never reaches here.
    if (!panelGeometry().contains(event->position().toPoint()))
        dismiss();
}

} // namespace tovan
