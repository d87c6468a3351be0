/*
 * Shows a title and detail centred in a margin over the palette's window background, and calls
 * back whenever the widget is shown. The callback runs from the show event, not the constructor,
 * so it can run more than once.
 */
#include "app/PlaceholderDestinationView.h"

#include "home/view/TovanRouteChrome.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

PlaceholderDestinationView::PlaceholderDestinationView(const QString& title, const QString& detail,
                                                       std::function<void()> onReady, QWidget* parent)
    : QWidget(parent), m_onReady(std::move(onReady)),
      m_content(new ContentUnavailableView(title, QStringLiteral("hammer"), detail, this))
{
    setWindowTitle(title);
    tovanRouteChrome(this, title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(m_content);
}

void PlaceholderDestinationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // An empty callback is allowed and skipped.
    if (m_onReady)
        m_onReady();
}

void PlaceholderDestinationView::paintEvent(QPaintEvent*)
{
    // Fills the whole widget; Qt clips the painting to the exposed region.
    QPainter(this).fillRect(rect(), TovanPalette::windowBackground());
}

} // namespace tovan
