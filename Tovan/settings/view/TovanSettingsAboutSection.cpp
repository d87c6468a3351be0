/*
 * Builds the About page from two cards, one with the product's name and the update button, one
 * with version and build. Whether a check is possible comes from the updater as a reason text, and
 * refresh turns that text into the button's state, its tooltip and the line below it. refresh runs
 * once at the end of construction and again on each changed signal. The updater is held weakly, so
 * it may be destroyed before this widget, and a missing one reads as not configured.
 */
#include "settings/view/TovanSettingsAboutSection.h"

#include "settings/model/TovanSettingsUpdater.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSectionHeader.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

void SettingsCardWash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs along the diagonal and holds its last colour after the final stop. On a
    // wash of 400 × 100 the canvas colour is reached on the line through (312, 78) and fills the
    // rest.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, settingsHue::softColor(m_hue).resolve(this));
    gradient.setColorAt(0.78, SettingsPalette::canvas().resolve(this));
    p.fillPath(enclosingCardShape(this), gradient);
}

TovanSettingsAboutSection::TovanSettingsAboutSection(TovanSettingsUpdater* updater, const SettingsProductInfo& product,
                                                     QWidget* parent)
    : QWidget(parent), m_updater(updater)
{
    auto* cards = new QVBoxLayout(this);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(16);

    auto* identity = new SettingsCard(SettingsPalette::subtleFill(), this);
    // The wash is itself the card's row and the parent of its contents, so tile, texts and button
    // are drawn over the gradient.
    m_wash = new SettingsCardWash(SettingsHue::amber, identity);
    auto* row = new QHBoxLayout(m_wash);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    auto* tile = new SettingsSymbolTile(54, 15, 28, m_wash);
    tile->setLook(QStringLiteral("leaf.fill"), settingsHue::color(SettingsHue::amber), settingsHue::softColor(SettingsHue::amber));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addWidget(new SettingsText(QStringLiteral("Tovan"), SettingsPalette::ink(), 17, FontWeight::bold, m_wash));
    names->addWidget(new SettingsText(QStringLiteral("Learn by asking better questions."), SettingsPalette::mutedInk(), 12.5,
                                      FontWeight::regular, m_wash));
    row->addLayout(names);
    row->addStretch(1);
    auto* check = new QVBoxLayout;
    check->setSpacing(6);
    // Neither primary nor icon: the quiet, bordered pill with a text.
    m_check = new SettingsPill(QStringLiteral("Check for updates"), SettingsPillStyle{false, false}, m_wash);
    check->addWidget(m_check, 0, Qt::AlignRight);
    // A greyed button says why.
    m_checkReason = new SettingsText(QString(), SettingsPalette::mutedInk(), 11.5, FontWeight::regular, m_wash);
    m_checkReason->setObjectName(QStringLiteral("checkUnavailableReason"));
    m_checkReason->setAlignment(Qt::AlignRight);
    check->addWidget(m_checkReason, 0, Qt::AlignRight);
    row->addLayout(check);
    row->setAlignment(check, Qt::AlignVCenter);
    identity->addRow(m_wash);
    cards->addWidget(identity);

    auto* versions = new SettingsCard(SettingsPalette::subtleFill(), this);
    m_version = new SettingsText(product.version, SettingsPalette::ink(), 0, FontWeight::regular, versions);
    m_version->setTextInteractionFlags(Qt::NoTextInteraction);
    versions->addRow(infoRow(QStringLiteral("Version"), m_version, versions));
    versions->addRow(new SettingsDivider(18, versions));
    m_build = new SettingsText(product.build, SettingsPalette::ink(), 0, FontWeight::regular, versions);
    m_build->setTextInteractionFlags(Qt::NoTextInteraction);
    versions->addRow(infoRow(QStringLiteral("Build"), m_build, versions));
    cards->addWidget(versions);

    // Asks the updater again at the click, since its state may have moved on since the last
    // refresh; the weak pointer is tested first because the updater may be gone.
    connect(m_check, &QAbstractButton::clicked, this, [this] {
        // What a check shows and how it ends is the updater's.
        if (m_updater && m_updater->canCheckForUpdates())
            m_updater->checkForUpdates();
    });
    if (m_updater)
        connect(m_updater, &TovanSettingsUpdater::changed, this, &TovanSettingsAboutSection::refresh);
    // Sets the first state even without an updater, and has to follow the creation of m_check and
    // m_checkReason, which it writes to.
    refresh();
}

QString TovanSettingsAboutSection::versionText() const { return m_version->text(); }
QString TovanSettingsAboutSection::buildText() const { return m_build->text(); }

// The order decides the text: a possible check gives none, a configured updater that cannot check
// is reported as already running, and an updater that is missing or not configured gives the other
// text.
QString TovanSettingsAboutSection::checkUnavailableText() const
{
    if (m_updater && m_updater->canCheckForUpdates())
        return {};
    return m_updater && m_updater->isConfigured() ? checkRunningText() : notConfiguredText();
}

void TovanSettingsAboutSection::refresh()
{
    // This one text drives everything below: empty means enabled with the line hidden, so the
    // button cannot be greyed without a reason showing.
    const QString reason = checkUnavailableText();
    m_check->setEnabled(reason.isEmpty());
    m_check->setToolTip(reason);
    m_checkReason->setText(reason);
    m_checkReason->setVisible(!reason.isEmpty());
}

} // namespace tovan
