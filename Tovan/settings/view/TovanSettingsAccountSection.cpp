/*
 * Builds the account page once from cards, then keeps its changing parts in step with the settings
 * model. Typing goes to the model through `editName()`, and the model's `changed` signal leads to
 * `refresh()`, which writes the saved name, the draft, the state of Save and the message back into
 * the widgets. The e-mail address and the creation date are read only in the constructor, so no
 * later change reaches them. Save and the Return key start the same detached task, and its outcome
 * is seen through the model. Signing out calls the close callback first and the sign-out callback
 * second.
 */
#include "settings/view/TovanSettingsAccountSection.h"

#include "foundation/Async.h"
#include "foundation/LocaleDates.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsAccountAvatar.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPill.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

// The outcome of the last save: a check mark in the accent for "Name updated.", an exclamation
// mark in the muted ink for anything else, both on the soft accent.
class SettingsMessageLine : public QWidget {
public:
    explicit SettingsMessageLine(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(TovanFonts::font(12.5, FontWeight::semibold));
    }
    // The height depends on how the text wraps, so a new text needs `updateGeometry()` for the
    // layout to ask again, besides the repaint. The accessible name carries the text because it is
    // painted here and not held by a label.
    void setMessage(const QString& text)
    {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    bool isSuccess() const { return TovanSettingsAccountSection::isSuccessMessage(m_text); }
    QSize sizeHint() const override { return QSize(200, fontMetrics().height() + 28); }
    bool hasHeightForWidth() const override { return true; }
    // The text gets the width less 28 for the margins and 20 for the symbol and its gap, so 300
    // leaves 252. `std::max(1, ...)` keeps the measuring rectangle valid in a very narrow widget,
    // and a text lower than the symbol still gets 14 + 28 = 42.
    int heightForWidth(int w) const override
    {
        const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(1, w - 28 - 20), 10000), Qt::TextWordWrap, m_text);
        return std::max(bounds.height(), 14) + 28;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 12), SettingsPalette::accentSoft().resolve(this));
        const QColor color = (isSuccess() ? SettingsPalette::accent() : SettingsPalette::mutedInk()).resolve(this);
        const double glyph = 14;
        // The symbol is centred on the first line of text, not on the whole block: with a line
        // height of 16 its top is 14 + (16 - 14) / 2 = 15.
        TovanSymbols::paint(&p, QRectF(14, 14 + (fontMetrics().height() - glyph) / 2, glyph, glyph),
                            isSuccess() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle"),
                            color);
        p.setPen(color);
        // The text starts at 14 + 14 + 6 = 34 and is `width() - 48` wide, the same width
        // `heightForWidth()` measures with. If the two differ, the text wraps in another way than
        // measured and its last line can be cut off.
        p.drawText(QRect(14 + int(glyph) + 6, 14, width() - 28 - int(glyph) - 6, height() - 28),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
    }

private:
    QString m_text;
};

namespace {

// The name field's frame: surface fill, one-point border in the border colour, radius 10. It does
// not change with focus.
class SettingsNameFrame : public QWidget {
public:
    explicit SettingsNameFrame(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a unit of inset keeps the one-wide pen within the widget. The path runs along the
        // middle of the stroke, so a radius of 9.5 gives 10 at the outer edge.
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5);
        p.fillPath(shape, SettingsPalette::surface().resolve(this));
        p.setPen(QPen(SettingsPalette::border().resolve(this), 1));
        p.drawPath(shape);
    }
};

// A plain line edit whose text and placeholder follow the kit's colours when painted.
class SettingsNameField : public QLineEdit {
public:
    explicit SettingsNameField(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        setPlaceholderText(QStringLiteral("Your name"));
        setAccessibleName(QStringLiteral("Name"));
        setAttribute(Qt::WA_MacShowFocusRect, false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPalette pal = palette();
        const QColor ink = SettingsPalette::ink().resolve(this);
        // Setting a palette asks for another paint, so it is set only when the text colour differs
        // from the current ink; the next paint finds them equal and stops there. The base is
        // transparent to let the surface fill of the frame show through.
        if (pal.color(QPalette::Text) != ink) {
            pal.setColor(QPalette::Base, Qt::transparent);
            pal.setColor(QPalette::Text, ink);
            pal.setColor(QPalette::PlaceholderText, SettingsPalette::mutedInk().resolve(this));
            setPalette(pal);
        }
        QLineEdit::paintEvent(event);
    }
};

QLabel* settingsSelectableText(const QString& text, QWidget* parent, SettingsColor color, double pixelSize = 0)
{
    auto* label = new SettingsText(text, color, pixelSize, FontWeight::regular, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// The layout is created without a parent, so the caller has to hand it on with `addLayout()` or
// `setLayout()`, which takes ownership. Zero margins leave the outer spacing to the row around it.
QVBoxLayout* settingsColumn(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Compares with the model's own text instead of a literal, so a change of wording there keeps the
// check mark working. An absent message reaches the line as an empty text.
bool TovanSettingsAccountSection::isSuccessMessage(const QString& message)
{
    return message == TovanSettingsModel::nameUpdatedMessage();
}

// The optional can hold a value that is itself an invalid date, so both are tested before
// formatting.
QString TovanSettingsAccountSection::memberSince(const std::optional<QDateTime>& createdAt)
{
    if (!createdAt || !createdAt->isValid())
        return {};
    return formatDateSkeleton(*createdAt, QStringLiteral("yMMMd"));
}

// `model` must not be null: it is read here and in every handler. The widgets are all created
// before the signals are connected, because `refresh()` touches most of them.
TovanSettingsAccountSection::TovanSettingsAccountSection(TovanSettingsModel* model, Account account,
                                                         std::function<void()> close, std::function<void()> signOut,
                                                         QWidget* parent)
    : QWidget(parent), m_model(model), m_close(std::move(close)), m_signOut(std::move(signOut))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The profile card.
    auto* profile = new SettingsCard(SettingsPalette::subtleFill(), this);
    auto* band = new SettingsFill(SettingsPalette::canvas(), profile);
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(14, 14, 14, 14);
    bandLayout->setSpacing(10);
    m_avatar = new SettingsAccountAvatar(32, band);
    bandLayout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* who = settingsColumn(4);
    // Starts empty and is filled by `refresh()` with the saved name, so the header does not follow
    // the draft while the user types.
    m_headerName = new SettingsText(QString(), SettingsPalette::ink(), 13, FontWeight::semibold, band);
    m_headerEmail = settingsSelectableText(account.email.value_or(QStringLiteral("No email available")), band,
                                   SettingsPalette::mutedInk(), 11.5);
    who->addWidget(m_headerName);
    who->addWidget(m_headerEmail);
    bandLayout->addLayout(who, 1);
    profile->addRow(band);

    auto* nameValue = new QWidget(profile);
    auto* nameLayout = new QHBoxLayout(nameValue);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(10);
    auto* frame = new SettingsNameFrame(nameValue);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(12, 9, 12, 9);
    m_field = new SettingsNameField(frame);
    frameLayout->addWidget(m_field);
    nameLayout->addWidget(frame, 1);
    m_save = new SettingsPill(QStringLiteral("Save"), SettingsPillStyle{true, false}, nameValue);
    nameLayout->addWidget(m_save, 0, Qt::AlignVCenter);
    profile->addRow(infoRow(QStringLiteral("Name"), nameValue, profile));
    profile->addRow(new SettingsDivider(18, profile));

    auto* emailValue = new QWidget(profile);
    auto* emailLayout = settingsColumn(4);
    emailValue->setLayout(emailLayout);
    m_emailValue = settingsSelectableText(account.email.value_or(QStringLiteral("Unavailable")), emailValue, SettingsPalette::ink());
    emailLayout->addWidget(m_emailValue);
    emailLayout->addWidget(new SettingsText(QStringLiteral("Email changes aren’t supported in Tovan yet."),
                                            SettingsPalette::mutedInk(), 11.5, FontWeight::regular, emailValue));
    profile->addRow(infoRow(QStringLiteral("Email"), emailValue, profile));
    profile->addRow(new SettingsDivider(18, profile));

    m_memberSince = new SettingsText(memberSince(account.createdAt), SettingsPalette::ink());
    profile->addRow(infoRow(QStringLiteral("Member since"), m_memberSince, profile));
    layout->addWidget(profile);

    // The message line.
    m_messageLine = new SettingsMessageLine(this);
    // The same widget under its base type. The header only declares `SettingsMessageLine`, so its
    // inline accessor could not convert that pointer to `QWidget*`.
    m_message = m_messageLine;
    layout->addWidget(m_messageLine);

    // Signing out.
    auto* signOutCard = new SettingsCard(SettingsPalette::subtleFill(), this);
    auto* signOutRow = new QWidget(signOutCard);
    auto* signOutLayout = new QHBoxLayout(signOutRow);
    signOutLayout->setContentsMargins(18, 18, 18, 18);
    signOutLayout->setSpacing(16);
    auto* texts = settingsColumn(5);
    auto* title = new SettingsText(QStringLiteral("Sign out of this computer"), SettingsPalette::ink(), 12.5,
                                   FontWeight::semibold, signOutRow);
    auto* note = new SettingsText(QStringLiteral("Sensitive caches and temporary exports are cleared on sign out."),
                                  SettingsPalette::mutedInk(), 12, FontWeight::regular, signOutRow);
    note->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(note);
    signOutLayout->addLayout(texts, 1);
    m_signOutButton = new SettingsPill(QStringLiteral("Sign Out"), SettingsPillStyle{false, false}, signOutRow);
    m_signOutButton->setSymbol(QStringLiteral("rectangle.portrait.and.arrow.right"), 13);
    m_signOutButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    signOutLayout->addWidget(m_signOutButton, 0, Qt::AlignVCenter);
    signOutCard->addRow(signOutRow);
    layout->addWidget(signOutCard);

    m_field->setText(m_model->name());
    // `textEdited` fires for the user's typing but not for `setText()`, so the text `refresh()`
    // writes is not sent back to the model as an edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_model->editName(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    // `m_signOut` is read after `m_close()` has returned, so the close callback must not delete
    // this section at once; a deferred deletion is fine.
    connect(m_signOutButton, &QAbstractButton::clicked, this, [this] {
        // Closing first, then the root's sign-out, which runs on its own.
        if (m_close)
            m_close();
        if (m_signOut)
            m_signOut();
    });
    connect(m_model, &TovanSettingsModel::changed, this, &TovanSettingsAccountSection::refresh);
    // The signal only tells of later changes, so the first state is fetched by hand.
    refresh();
}

void TovanSettingsAccountSection::save()
{
    // Runs to its end even if settings close meanwhile; the model refuses what it cannot save.
    async::detach(m_model->saveName());
}

// Can run while the user is typing. The field is written only if its text differs, since
// `setText()` moves the cursor to the end: an edit in the middle of a name already matches the
// draft and leaves the cursor where it is.
void TovanSettingsAccountSection::refresh()
{
    m_avatar->setSavedName(m_model->savedName());
    m_headerName->setText(m_model->savedName());
    if (m_field->text() != m_model->name())
        m_field->setText(m_model->name());
    // A save that succeeds greys the button: the focus stays with the name instead of passing on to Sign Out.
    const bool saveHadFocus = m_save->hasFocus();
    // Disabling a focused button makes Qt move the focus on, so whether Save had it is read before
    // this call.
    m_save->setEnabled(m_model->canSaveName());
    if (saveHadFocus && !m_save->isEnabled())
        m_field->setFocus(Qt::OtherFocusReason);
    const auto& message = m_model->nameMessage();
    // Without a message the line is hidden and also emptied, so `messageText()` does not return
    // the text of an earlier save.
    m_messageLine->setVisible(message.has_value());
    m_messageLine->setMessage(message.value_or(QString()));
}

// These read what the widgets show, not the model. Without an e-mail address `headerEmail()` gives
// "No email available" and `emailRowText()` gives "Unavailable".
QString TovanSettingsAccountSection::messageText() const { return m_messageLine->text(); }
bool TovanSettingsAccountSection::messageIsSuccess() const { return m_messageLine->isSuccess(); }
QString TovanSettingsAccountSection::headerName() const { return m_headerName->text(); }
QString TovanSettingsAccountSection::headerEmail() const { return m_headerEmail->text(); }
QString TovanSettingsAccountSection::emailRowText() const { return m_emailValue->text(); }
QString TovanSettingsAccountSection::memberSinceText() const { return m_memberSince->text(); }

} // namespace tovan
