#pragma once

#include <QWidget>

class QPushButton;

namespace tovan {

// The failure line shown at the bottom of a map that has concepts: the message in at most two
// lines (plain text), "Retry", and a button that dismisses the message.
class MindMapErrorBanner final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumHeight = 40;
    static constexpr int bottomInset = 18;
    static constexpr int cornerRadius = 12;

    explicit MindMapErrorBanner(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    const QString& message() const { return m_message; }
    // The message as shown at the banner's width.
    QStringList shownLines() const;
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* dismissButton() const { return m_dismiss; }
    // As wide as its content allows, at most `maximumWidth`.
    QSize sizeFor(int maximumWidth) const;

Q_SIGNALS:
    void retryRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int messageWidth(int bannerWidth) const;
    void place();

    QString m_message;
    QPushButton* m_retry = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace tovan
