#pragma once

#include "ui-kit/TovanPalette.h"

#include <QWidget>

#include <optional>

namespace tovan {

// The capsule beside a source's title naming its upload or processing state: red when failed
// (whatever else), green when ready, orange otherwise. Its tooltip is the failure text when there is
// one, else the label.
class SourceStatusBadge : public QWidget {
    Q_OBJECT
public:
    SourceStatusBadge(QString label, std::optional<QString> help, bool ready, bool failed, QWidget* parent = nullptr);

    void setStatus(QString label, std::optional<QString> help, bool ready, bool failed);
    QString label() const { return m_label; }
    const std::optional<QString>& help() const { return m_help; }
    static SemanticColor tintRole(bool ready, bool failed);
    SemanticColor tint() const { return tintRole(m_ready, m_failed); }
    // The tooltip's text before escaping.
    QString helpText() const { return m_help ? *m_help : m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_label;
    std::optional<QString> m_help;
    bool m_ready;
    bool m_failed;
};

} // namespace tovan
