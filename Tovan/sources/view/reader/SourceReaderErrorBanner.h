#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tovan {

// The reader's last failure above whatever the screen shows, with "Dismiss". At least 36 points
// high; the message takes two lines at most and is cut at the end of the second.
class SourceReaderErrorBanner : public QWidget {
    Q_OBJECT
public:
    explicit SourceReaderErrorBanner(std::function<void()> dismiss, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const { return m_full; }
    QString shownText() const;
    QPushButton* dismissButton() const { return m_dismiss; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayoutText();
    void applyLook();

    QString m_full;
    QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_dismiss = nullptr;
};

} // namespace tovan
