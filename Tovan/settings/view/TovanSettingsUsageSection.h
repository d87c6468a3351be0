#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class TovanSettingsModel;

// The AI Usage section's face for each usage state: loading, the failure with "Try Again", or the
// month's headline figures. Nothing of a refused report is drawn.
class TovanSettingsUsageSection : public QWidget {
    Q_OBJECT
public:
    enum class Face { loading, failed, loaded };

    explicit TovanSettingsUsageSection(TovanSettingsModel* model, QWidget* parent = nullptr);
    Face face() const { return m_face; }
    QPushButton* retryButton() const;
    QString failureMessage() const;

    static QString loadingText() { return QStringLiteral("Loading usage…"); }
    static QString failureTitle() { return QStringLiteral("Couldn’t load usage"); }

private:
    void refresh();
    void clear();

    TovanSettingsModel* m_model;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    Face m_face = Face::loading;
};

} // namespace tovan
