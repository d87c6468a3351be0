#pragma once

#include <QWidget>

#include <functional>

namespace tovan {

class ContentUnavailableView;

// A screen for a destination that has none of its own yet. It reports itself ready each time it
// comes on screen, so the route loading capsule ends.
class PlaceholderDestinationView : public QWidget {
    Q_OBJECT
public:
    PlaceholderDestinationView(const QString& title, const QString& detail, std::function<void()> onReady,
                               QWidget* parent = nullptr);

    ContentUnavailableView* content() const { return m_content; }

    static QString notBuiltDetail() { return QStringLiteral("This screen isn’t built yet."); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onReady;
    ContentUnavailableView* m_content;
};

} // namespace tovan
