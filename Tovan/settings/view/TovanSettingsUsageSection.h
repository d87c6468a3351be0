#pragma once

#include "contracts/account/AccountUsageEnvelope.h"
#include "settings/view/SettingsPalette.h"

#include <QList>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class SettingsPill;
class SettingsText;
class TovanSettingsModel;
class UsageMetric;
class UsageTrend;

// The hue that marks an operation's dot and share bar.
SettingsHue usageOperationHue(AccountUsageOperation operation);

// The share of one breakdown entry against the largest: a track with the operation's fill over it.
class UsageShareBar : public QWidget {
    Q_OBJECT
public:
    UsageShareBar(SettingsHue hue, double share, QWidget* parent = nullptr);
    double share() const { return m_share; }
    double fillOpacity() const;
    // The fill's width at the bar's present width.
    double fillWidth() const { return m_share * width(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsHue m_hue;
    double m_share;
};

// One row of "Where the tokens went".
class UsageBreakdownRow : public QWidget {
    Q_OBJECT
public:
    UsageBreakdownRow(const AccountUsageEnvelope::Breakdown& entry, qint64 divisor, QWidget* parent = nullptr);
    AccountUsageOperation operation() const { return m_operation; }
    QString name() const;
    QString kindText() const;
    QString eventsText() const;
    QString tokensText() const;
    UsageShareBar* shareBar() const { return m_bar; }

private:
    AccountUsageOperation m_operation;
    SettingsText* m_name;
    SettingsText* m_kind;
    SettingsText* m_events;
    SettingsText* m_tokens;
    UsageShareBar* m_bar;
};

// The AI Usage section's face for each usage state: loading (also before any load), the failure with
// "Try Again", or the month's dashboard with "Refresh". Both buttons force a reload, which shows the
// loading face at once. Nothing of a refused report is drawn.
class TovanSettingsUsageSection : public QWidget {
    Q_OBJECT
public:
    enum class Face { loading, failed, loaded };

    explicit TovanSettingsUsageSection(TovanSettingsModel* model, QWidget* parent = nullptr);
    Face face() const { return m_face; }
    QPushButton* retryButton() const;
    QString failureMessage() const;
    // The dashboard's parts; empty or null on the other faces.
    SettingsPill* refreshButton() const { return m_refresh; }
    QString periodText() const;
    QList<UsageMetric*> metrics() const { return m_metrics; }
    UsageTrend* trend() const { return m_trend; }
    QList<UsageBreakdownRow*> breakdownRows() const { return m_breakdownRows; }
    // The breakdown card's dividers between rows.
    int breakdownDividerCount() const { return m_breakdownDividers; }
    bool showsEmptyBreakdown() const { return m_emptyBreakdown; }
    // The value of a "Token mix" or "Reliability and reuse" row, by its label.
    QString detailValue(const QString& label) const;
    QWidget* privacyNote() const { return m_privacyNote; }

    static QString loadingText() { return QStringLiteral("Loading usage…"); }
    static QString failureTitle() { return QStringLiteral("Couldn’t load usage"); }
    static QString emptyBreakdownTitle() { return QStringLiteral("No AI activity yet"); }
    static QString emptyBreakdownText();
    static QString privacyNoteText();

private:
    void refresh();
    void clear();
    QWidget* makeDashboard(const AccountUsageEnvelope& usage);
    QWidget* makeHeader(const AccountUsageEnvelope& usage, QWidget* parent);
    QWidget* makeMetricGrid(const AccountUsageEnvelope& usage, QWidget* parent);
    QWidget* makeDetailCard(const QString& title, const QList<std::pair<QString, QString>>& rows, QWidget* parent);
    QWidget* makeBreakdownCard(const AccountUsageEnvelope& usage, QWidget* parent);
    QWidget* makePrivacyNote(QWidget* parent);
    void reload();

    TovanSettingsModel* m_model;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    ContentUnavailableView* m_failure = nullptr;
    Face m_face = Face::loading;
    SettingsPill* m_refresh = nullptr;
    SettingsText* m_period = nullptr;
    QList<UsageMetric*> m_metrics;
    UsageTrend* m_trend = nullptr;
    QList<UsageBreakdownRow*> m_breakdownRows;
    int m_breakdownDividers = 0;
    bool m_emptyBreakdown = false;
    QList<std::pair<QString, SettingsText*>> m_details;
    QWidget* m_privacyNote = nullptr;
};

} // namespace tovan
