#pragma once

#include <QWidget>

#include <functional>

namespace tovan {

class ContentUnavailableView;

// The screen of a placeholder destination, with the title and detail it names. It reports itself
// ready each time it comes on screen, so the route loading capsule ends.
class PlaceholderDestinationView : public QWidget {
    Q_OBJECT
public:
    PlaceholderDestinationView(const QString& title, const QString& detail, std::function<void()> onReady,
                               QWidget* parent = nullptr);

    ContentUnavailableView* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onReady;
    ContentUnavailableView* m_content;
};

} // namespace tovan
