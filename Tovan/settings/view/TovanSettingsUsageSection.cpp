#include "settings/view/TovanSettingsUsageSection.h"

#include "foundation/Async.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsCard.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ProgressPage.h"

#include <QLocale>
#include <QVBoxLayout>

namespace tovan {

TovanSettingsUsageSection::TovanSettingsUsageSection(TovanSettingsModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
    connect(m_model, &TovanSettingsModel::usageStateChanged, this, &TovanSettingsUsageSection::refresh);
    refresh();
}

void TovanSettingsUsageSection::clear()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = nullptr;
    m_failure = nullptr;
}

QString TovanSettingsUsageSection::failureMessage() const { return m_failure ? m_failure->description() : QString(); }
QPushButton* TovanSettingsUsageSection::retryButton() const { return m_failure ? m_failure->actionButton() : nullptr; }

void TovanSettingsUsageSection::refresh()
{
    clear();
    const auto& state = m_model->usageState();
    if (const auto* failed = std::get_if<TovanSettingsModel::Failed>(&state)) {
        m_face = Face::failed;
        m_failure = new ContentUnavailableView(failureTitle(), QStringLiteral("wifi.exclamationmark"), failed->message, this);
        m_failure->setMinimumHeight(300);
        QPointer<TovanSettingsModel> model(m_model);
        m_failure->setAction(QStringLiteral("Try Again"), [model] {
            if (model)
                async::detach(model->loadUsage(true));
        });
        m_content = m_failure;
    } else if (const auto* loaded = std::get_if<TovanSettingsModel::Loaded>(&state)) {
        m_face = Face::loaded;
        const AccountUsageEnvelope& usage = loaded->usage;
        auto* card = new SettingsCard(SettingsPalette::subtleFill(), this);
        const QLocale locale;
        auto row = [&](const QString& label, const QString& value, bool last) {
            card->addRow(infoRow(label, new SettingsText(value, SettingsPalette::ink()), card));
            if (!last)
                card->addRow(new SettingsDivider(18, card));
        };
        row(QStringLiteral("AI activity"), locale.toString(usage.totals.operations), false);
        row(QStringLiteral("Tokens"), locale.toString(usage.totals.totalTokens), false);
        row(QStringLiteral("Est. cost"),
            QString::asprintf("$%.2f", double(usage.totals.estimatedCostMicrousd) / 1'000'000.0), true);
        m_content = card;
    } else {
        m_face = Face::loading;
        m_content = makeProgressPage(loadingText(), this);
        m_content->setMinimumHeight(240);
    }
    m_layout->addWidget(m_content);
}

} // namespace tovan
