#pragma once

#include "home/model/RouteHeaderLayout.h"

#include <QWidget>

namespace tovan {

// The account and where the learner is, on one line: "ada / Biology / Cells", only the last segment
// semibold in the primary colour. Texts are drawn as plain text, whatever they hold.
class TovanBreadcrumb : public QWidget {
    Q_OBJECT
public:
    explicit TovanBreadcrumb(QWidget* parent = nullptr);

    void setNames(const QString& accountName, const std::optional<QString>& contextName);
    const QList<routeHeader::BreadcrumbPart>& parts() const { return m_parts; }
    // The colour and font each part is drawn in.
    static QColor colorOf(const routeHeader::BreadcrumbPart& part);
    static QFont fontOf(const routeHeader::BreadcrumbPart& part);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<routeHeader::BreadcrumbPart> m_parts;
};

} // namespace tovan
