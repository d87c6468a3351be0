/*
 * Builds the privacy page as a stack of cards and ties one switch to the updater. The disclosure
 * rows take their colour and badge from their titles, so the titles in the constructor and the
 * lookup functions have to agree. The switch does not change itself: a click asks the updater,
 * whose `changed` signal leads to `refresh()`, and that sets the switch. The updater may be null
 * or go away later, and the switch is then off and disabled at the next refresh. The policy button
 * opens its page through the callback it was given, or else through the platform's link opener.
 */
#include "settings/view/TovanSettingsDataSection.h"

#include "platform/desktop/ExternalLinks.h"
#include "settings/model/TovanSettingsUpdater.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSectionHeader.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace tovan {

// The comparison is exact, so rewording a title in the section's constructor without changing it
// here turns the row green. "Cloud storage" has no case of its own and gets green this way, as do
// the rows about this computer.
SettingsHue privacyRowHue(const QString& title)
{
    if (title == QLatin1String("AI processing"))
        return SettingsHue::violet;
    if (title == QLatin1String("Usage and updates"))
        return SettingsHue::amber;
    return SettingsHue::green;
}

// "Cloud storage" needs its own case here although its colour is the default one. The rows about
// this computer match nothing and show no badge.
std::optional<QString> privacyRowBadge(const QString& title)
{
    if (title == QLatin1String("Cloud storage"))
        return QStringLiteral("SUPABASE");
    if (title == QLatin1String("AI processing"))
        return QStringLiteral("OPENAI");
    if (title == QLatin1String("Usage and updates"))
        return QStringLiteral("TOVAN");
    return std::nullopt;
}

// Has to be checkable, because Qt ignores `setChecked()` on a button that is not. The fixed size
// policy holds it at the 38 by 22 of `sizeHint()` in a layout.
SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Qt calls this on a click, and the base class would flip the state here. Leaving that out means a
// refused request needs no undoing. When off, a click emits `changeRequested(true)` and the switch
// stays off until its owner calls `setChecked(true)`.
void SettingsSwitch::nextCheckState()
{
    // The shown state is the owner's; a click only asks.
    Q_EMIT changeRequested(!isChecked());
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At 38 by 22 the track is 36 by 20 and its radius 10, which makes both ends half circles.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? SettingsPalette::accent().resolve(this) : SettingsPalette::border().resolve(this);
    // Multiplies the alpha instead of replacing it, so a colour that is already translucent gets
    // fainter still: 1 becomes 0.45 and 0.5 becomes 0.225.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    // A gap of 2 on each side leaves a knob of 16 in a track of 20. Its left edge is at 1 + 2 = 3
    // when off and at 37 - 2 - 16 = 19 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    QColor knobColor = SettingsPalette::surface().resolve(this);
    if (!isEnabled())
        knobColor.setAlphaF(0.8);
    p.setBrush(knobColor);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    // The ring is drawn last, over the track's edge. An inset of 0.75, half the pen's width, keeps
    // the stroke inside the widget, where it is not clipped.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SettingsPalette::accent().resolve(this), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 1, radius + 1);
    }
}

namespace {
namespace datasection_detail {

// A row's badge: tracked semibold capitals in the hue on its soft colour.
class SettingsBadge : public QWidget {
public:
    SettingsBadge(const QString& text, SettingsHue hue, QWidget* parent) : QWidget(parent), m_text(text), m_hue(hue)
    {
        QFont font = TovanFonts::font(10.5, FontWeight::semibold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        setFont(font);
        // Measured with the font that already has its letter spacing; without it the badge would
        // be too narrow by half a pixel for each letter. The padding is 6 at each side and 3 above
        // and below, so a text of 50 by 13 gives a badge of 62 by 19.
        const QFontMetrics metrics(font);
        setFixedSize(metrics.horizontalAdvance(text) + 12, metrics.height() + 6);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 5), settingsHue::softColor(m_hue).resolve(this));
        p.setPen(settingsHue::color(m_hue).resolve(this));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    SettingsHue m_hue;
};

} // namespace datasection_detail
} // namespace

using namespace datasection_detail;

// The title alone decides the hue and the badge; `symbol` and `text` are only shown. The tile and
// the badge share the one hue, so they cannot differ in colour.
SettingsPrivacyRow::SettingsPrivacyRow(const QString& title, const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), m_title(title), m_hue(privacyRowHue(title)), m_badge(privacyRowBadge(title))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(13);
    auto* tile = new SettingsSymbolTile(30, 9, 12.5, this);
    tile->setLook(symbol, settingsHue::color(m_hue), settingsHue::softColor(m_hue));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(new SettingsText(title, SettingsPalette::ink(), 13.5, FontWeight::semibold, this), 0, Qt::AlignVCenter);
    if (m_badge)
        titleLine->addWidget(new SettingsBadge(*m_badge, m_hue, this), 0, Qt::AlignVCenter);
    // Takes up the rest of the line, so the title and its badge stay together at the left.
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    m_text = new SettingsText(text, SettingsPalette::mutedInk(), 12, FontWeight::regular, this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_text);
    row->addLayout(column, 1);
}

QString SettingsPrivacyRow::text() const { return m_text->text(); }

} // namespace tovan

namespace tovan {

// Static, so the wording can be had without building a section. A host is put into the sentence
// just as it is given.
QString TovanSettingsDataSection::usageAndUpdatesText(const QString& updateHost)
{
    return QStringLiteral("Tovan records per-account AI usage and cost information. Usage telemetry excludes prompts, "
                          "answers, source content, and email addresses. Update checks are optional and contact %1 "
                          "only for the release feed and the download; they send no system profile.")
        // A build without updates names no host.
        .arg(updateHost.isEmpty() ? QStringLiteral("Tovan’s update server") : updateHost);
}

// `updater` may be null, and the weak pointer also becomes null if the updater is destroyed first.
// `product` is copied because the policy button's handler reads it long after the constructor has
// returned.
TovanSettingsDataSection::TovanSettingsDataSection(TovanSettingsUpdater* updater, const SettingsProductInfo& product,
                                                   OpenURL openURL, QWidget* parent)
    : QWidget(parent), m_updater(updater), m_openURL(std::move(openURL)), m_product(product)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    // The policy.
    auto* policy = new SettingsCard(SettingsPalette::subtleFill(), this);
    auto* policyFill = new SettingsFill(SettingsPalette::canvas(), policy);
    auto* policyRow = new QHBoxLayout(policyFill);
    policyRow->setContentsMargins(18, 18, 18, 18);
    auto* policyTexts = new QVBoxLayout;
    policyTexts->setSpacing(4);
    auto* policyTitle = new SettingsText(QStringLiteral("Privacy Policy"), SettingsPalette::ink(), 0, FontWeight::regular, policyFill);
    // Starts from the label's own font and changes only the weight, so family and size stay as the
    // label chose them.
    QFont bold = policyTitle->font();
    bold.setBold(true);
    policyTitle->setFont(bold);
    policyTexts->addWidget(policyTitle);
    m_policyCaption = new SettingsText(product.privacyPolicyCaption(), SettingsPalette::mutedInk(), 11.5, FontWeight::regular, policyFill);
    policyTexts->addWidget(m_policyCaption);
    policyRow->addLayout(policyTexts);
    policyRow->addStretch(1);
    m_readPolicy = new SettingsPill(QStringLiteral("Read it"), SettingsPillStyle{false, false}, policyFill);
    m_readPolicy->setSymbol(QStringLiteral("arrow.up.right.square"), 12);
    // Only a secure page with a host is offered.
    const std::optional<QUrl> page = product.openablePrivacyPolicy();
    m_readPolicy->setEnabled(page.has_value());
    // Qt shows a tool tip that looks like markup as rich text, so the address is escaped and
    // cannot be taken for tags.
    if (page)
        m_readPolicy->setToolTip(page->toString().toHtmlEscaped());
    connect(m_readPolicy, &QAbstractButton::clicked, this, [this] {
        // Asks the stored copy again and stops if there is no page, so the handler does not depend
        // on the button being disabled. The callback's result is not used.
        const std::optional<QUrl> url = m_product.openablePrivacyPolicy();
        if (!url)
            return;
        if (m_openURL)
            m_openURL(*url);
        else
            externalLinks::open(*url);
    });
    policyRow->addWidget(m_readPolicy, 0, Qt::AlignVCenter);
    policy->addRow(policyFill);
    stack->addWidget(policy);

    // How data is processed.
    auto* processing = new SettingsCard(SettingsPalette::subtleFill(), this);
    // Each entry is title, symbol, text, in the order the row's constructor takes them. The title
    // is also the key for the row's colour and badge.
    const QList<std::array<QString, 3>> processingRows{
        {QStringLiteral("Cloud storage"), QStringLiteral("cloud"),
         QStringLiteral("Tovan uses Supabase for account authentication and cloud storage of your uploaded sources and "
                        "saved learning content. API requests are handled by our backend hosted on Railway.")},
        {QStringLiteral("AI processing"), QStringLiteral("sparkles"),
         QStringLiteral("When you process sources or use AI features, Tovan sends the question and relevant source "
                        "content to OpenAI to generate responses or embeddings. Upload and processing features may "
                        "send source content for extraction and indexing.")},
        {QStringLiteral("Usage and updates"), QStringLiteral("chart.bar"), usageAndUpdatesText(product.updateHost)},
    };
    // Dividers go between the rows only: three rows get two, and none lies above the first.
    for (int i = 0; i < processingRows.size(); ++i) {
        if (i > 0)
            processing->addRow(new SettingsDivider(0, processing));
        auto* row = new SettingsPrivacyRow(processingRows[i][0], processingRows[i][1], processingRows[i][2], processing);
        m_processingRows.append(row);
        processing->addRow(row);
    }
    stack->addWidget(processing);

    // What stays on this computer.
    auto* local = new SettingsCard(SettingsPalette::subtleFill(), this);
    // Kept as a member because the header widget is not stored and `localCardTitle()` has to
    // return the text later.
    m_localTitle = QStringLiteral("On this computer");
    local->addRow(new SettingsCardHeader(m_localTitle, local));
    auto* checks = new QWidget(local);
    auto* checksRow = new QHBoxLayout(checks);
    checksRow->setContentsMargins(18, 18, 18, 18);
    checksRow->setSpacing(16);
    auto* checksTexts = new QVBoxLayout;
    checksTexts->setSpacing(5);
    auto* checksTitle = new SettingsText(QStringLiteral("Automatic update checks"), SettingsPalette::ink(), 0,
                                         FontWeight::regular, checks);
    QFont semibold = checksTitle->font();
    semibold.setWeight(QFont::DemiBold);
    checksTitle->setFont(semibold);
    checksTexts->addWidget(checksTitle);
    m_switchCaption = new SettingsText(QStringLiteral("Optional. Tovan’s updater sends no system profile either way."),
                                       SettingsPalette::mutedInk(), 12, FontWeight::regular, checks);
    m_switchCaption->setWordWrap(true);
    checksTexts->addWidget(m_switchCaption);
    checksRow->addLayout(checksTexts, 1);
    m_switch = new SettingsSwitch(checks);
    m_switch->setAccessibleName(QStringLiteral("Automatic update checks"));
    // When the request is dropped the switch has not moved, so there is nothing to set back.
    connect(m_switch, &SettingsSwitch::changeRequested, this, [this](bool on) {
        // Written only to a configured updater; the switch follows when the updater reports it.
        if (m_updater && m_updater->isConfigured())
            m_updater->setAutomaticallyChecksForUpdates(on);
    });
    checksRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    local->addRow(checks);
    const QList<std::array<QString, 3>> localRows{
        {QStringLiteral("Account isolation"), QStringLiteral("person.crop.circle.badge.checkmark"),
         QStringLiteral("Your workspaces and learning records are scoped to your signed-in account.")},
        {QStringLiteral("Local data"), QStringLiteral("internaldrive"),
         QStringLiteral("Tovan partitions local state by account and clears sensitive caches and temporary exports when "
                        "you sign out.")},
        {QStringLiteral("Workspace exports"), QStringLiteral("square.and.arrow.up"),
         QStringLiteral("Study guide and Anki exports are available from each workspace’s Media area.")},
    };
    // Here a divider comes before the first row too, as it follows the row with the switch.
    for (const auto& entry : localRows) {
        local->addRow(new SettingsDivider(0, local));
        auto* row = new SettingsPrivacyRow(entry[0], entry[1], entry[2], local);
        m_localRows.append(row);
        local->addRow(row);
    }
    stack->addWidget(local);

    m_contact = new SettingsText(QStringLiteral("For privacy questions or a data request, contact %1. Removing Tovan from "
                                                "this computer does not delete your cloud account or the sign-in saved "
                                                "in your system keyring.")
                                     .arg(product.privacyContactAddress),
                                 SettingsPalette::mutedInk(), 12, FontWeight::regular, this);
    m_contact->setWordWrap(true);
    stack->addWidget(m_contact);

    // Without an updater there is no signal to listen to, but `refresh()` still has to run once to
    // put the switch into its off and disabled state.
    if (m_updater)
        connect(m_updater, &TovanSettingsUpdater::changed, this, &TovanSettingsDataSection::refresh);
    refresh();
}

// `policyCaption()`, `contactText()` and `automaticChecksCaption()` read the labels, so they
// return what is on screen with the product's details filled in.
QString TovanSettingsDataSection::policyCaption() const { return m_policyCaption->text(); }
QString TovanSettingsDataSection::localCardTitle() const { return m_localTitle; }
QString TovanSettingsDataSection::contactText() const { return m_contact->text(); }
QString TovanSettingsDataSection::automaticChecksCaption() const { return m_switchCaption->text(); }

// The null test comes first in both conditions, so a missing updater is not called. `setChecked()`
// does not pass through `nextCheckState()`, so following the updater sends no new request back to
// it. The two values are independent: an updater that is not configured but reports automatic
// checks shows a switch that is on and disabled.
void TovanSettingsDataSection::refresh()
{
    m_switch->setChecked(m_updater && m_updater->automaticallyChecksForUpdates());
    m_switch->setEnabled(m_updater && m_updater->isConfigured());
}

} // namespace tovan
