#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QShortcut;

namespace tovan {

// The dismissible banner at the top of the signed-in window that explains a route that cannot be
// followed (an invalid link, a destination the account cannot open). The text is shown as it is.
class TovanRouteNotice : public QWidget {
    Q_OBJECT
public:
    TovanRouteNotice(const QString& message, std::function<void()> dismiss, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QPushButton* dismissButton() const { return m_dismiss; }
    QLabel* messageLabel() const { return m_label; }
    // Escape anywhere in the window dismisses the notice; off while a dialog that closes with
    // Escape is up, so the key reaches the dialog (focus inside the notice still dismisses it).
    void setWindowEscapeEnabled(bool enabled);

    static constexpr int maximumWidth = 720;
    static constexpr int minimumHeight = 44;
    static QString accessiblePrefix() { return QStringLiteral("Navigation notice: "); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshLook();
    void fitMessage();

    std::function<void()> m_dismissAction;
    QString m_message;
    QLabel* m_icon;
    QLabel* m_label;
    QPushButton* m_dismiss;
    QShortcut* m_escape = nullptr;
};

} // namespace tovan
