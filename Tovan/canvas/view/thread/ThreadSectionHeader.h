#pragma once

#include <QLabel>

namespace tovan {

// A section title of the thread, in small spaced capitals.
class ThreadSectionHeader : public QLabel {
    Q_OBJECT
public:
    explicit ThreadSectionHeader(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    QString m_title;
};

} // namespace tovan
