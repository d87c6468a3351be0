/*
 * Holds the editable account name and the usage report, and runs the two asynchronous calls that
 * save the one and load the other. State moves through private-style setters that return early on
 * an equal value and otherwise emit their own signal followed by changed(). Both coroutines copy
 * the account pointer and guard the model with a QPointer, because the model may be destroyed
 * while they wait. Names are compared in their trimmed, shortened form, so the text being edited
 * may differ from what is stored.
 */
#include "settings/model/TovanSettingsModel.h"

#include "backend/TovanFailurePresentation.h"
#include "foundation/TextFolding.h"
#include "foundation/TovanError.h"
#include "home/model/AccountName.h"
#include "settings/model/TovanSettingsAccount.h"

#include <QPointer>

#include <stdexcept>

namespace tovan {

TovanSettingsModel::TovanSettingsModel(const SupabaseUser& user, std::shared_ptr<TovanSettingsAccount> account,
                                       QObject* parent)
    : QObject(parent), m_account(std::move(account))
{
    m_savedName = initialAccountName(userMetadataStrings(user.userMetadata), user.email);
    m_name = m_savedName;
}

TovanSettingsModel::~TovanSettingsModel() = default;

QString TovanSettingsModel::nameCandidate(const QString& text)
{
    // Trimming comes first, so leading spaces don't use up the length limit, which counts
    // graphemes rather than QChars.
    return text::graphemePrefix(text::trimmed(text), maximumNameLength);
}

QString TovanSettingsModel::initialAccountName(const QHash<QString, QString>& metadata, const std::optional<QString>& email)
{
    for (const QString& key : {QStringLiteral("full_name"), QStringLiteral("name")}) {
        const auto found = metadata.constFind(key);
        if (found == metadata.constEnd())
            continue;
        // A blank entry counts as absent: a full_name of only spaces with a name of "Ann" gives
        // "Ann".
        const QString candidate = nameCandidate(*found);
        if (!candidate.isEmpty())
            return candidate;
    }
    return accountDisplayName(metadata, email);
}

bool TovanSettingsModel::canSaveName() const
{
    // With "Ann" saved, typing "Ann " leaves nothing to save, since both reduce to the same
    // candidate.
    const QString candidate = nameCandidate(m_name);
    return !candidate.isEmpty() && !m_isSavingName && candidate != m_savedName;
}

void TovanSettingsModel::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    Q_EMIT changed();
}

void TovanSettingsModel::editName(const QString& name)
{
    const bool edited = name != m_name;
    setName(name);
    // The message from the last save stays while the text still amounts to the saved name, and
    // goes once it differs.
    if (edited && nameCandidate(m_name) != m_savedName)
        setNameMessage(std::nullopt);
}

void TovanSettingsModel::setSavedName(const QString& name)
{
    if (name == m_savedName)
        return;
    m_savedName = name;
    Q_EMIT savedNameChanged();
    Q_EMIT changed();
}

void TovanSettingsModel::setUsageState(UsageState state)
{
    if (state == m_usageState)
        return;
    m_usageState = std::move(state);
    Q_EMIT usageStateChanged();
    Q_EMIT changed();
}

void TovanSettingsModel::setSavingName(bool saving)
{
    if (saving == m_isSavingName)
        return;
    m_isSavingName = saving;
    Q_EMIT isSavingNameChanged();
    Q_EMIT changed();
}

void TovanSettingsModel::setNameMessage(std::optional<QString> message)
{
    if (message == m_nameMessage)
        return;
    m_nameMessage = std::move(message);
    Q_EMIT nameMessageChanged();
    Q_EMIT changed();
}

QString TovanSettingsModel::saveFailureMessage(const std::exception_ptr& error)
{
    // The shared presentation words failures for loading ("Reconnect to load …"); a save says
    // what happened to the name instead, by the same kinds.
    switch (TovanFailurePresentation(error, QStringLiteral("your account name")).kind) {
    case TovanFailureKind::offline: return QStringLiteral("Your name wasn’t saved. Reconnect and try again.");
    case TovanFailureKind::timeout: return QStringLiteral("Saving your name took too long. Try again.");
    default: return QStringLiteral("Your name wasn’t saved. Try again.");
    }
}

QCoro::Task<void> TovanSettingsModel::saveName()
{
    const QString candidate = nameCandidate(m_name);
    if (candidate.isEmpty() || candidate == m_savedName || m_isSavingName)
        co_return;
    // Set before the first suspension, so a second call made during the save returns at the check
    // above.
    setSavingName(true);
    setNameMessage(std::nullopt);
    QPointer<TovanSettingsModel> self(this);
    std::shared_ptr<TovanSettingsAccount> account = m_account;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing account ends as an ordinary failed save.
        if (!account)
            throw std::runtime_error("no account");
        co_await account->updateFullName(candidate);
    } catch (...) {
        failure = std::current_exception();
    }
    // No member may be touched after the await until this check passes.
    if (!self)
        co_return;
    // Both names are left as they were, so the same text can be saved again.
    if (failure) {
        setNameMessage(saveFailureMessage(failure));
        setSavingName(false);
        co_return;
    }
    setSavedName(candidate);
    setName(candidate);
    setNameMessage(nameUpdatedMessage());
    setSavingName(false);
}

QCoro::Task<void> TovanSettingsModel::loadUsage(bool force, std::stop_token stop)
{
    if (!force && std::holds_alternative<Loaded>(m_usageState))
        co_return;
    // Each load takes its own token, and a newer load replaces it. If a forced reload starts while
    // an earlier one waits, the earlier one finds a different token on resuming and leaves the
    // state alone.
    const QUuid token = QUuid::createUuid();
    m_usageToken = token;
    setUsageState(Loading{});
    QPointer<TovanSettingsModel> self(this);
    std::shared_ptr<TovanSettingsAccount> account = m_account;
    std::optional<AccountUsageEnvelope> usage;
    std::exception_ptr failure;
    try {
        if (!account)
            throw std::runtime_error("no account");
        usage = co_await account->fetchUsage(stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_usageToken != token)
        co_return;
    m_usageToken = QUuid();
    if (usage) {
        setUsageState(Loaded{std::move(*usage)});
        co_return;
    }
    bool cancelled = stop.stop_requested();
    try {
        // The failure is never null here, since the try block either filled usage or threw;
        // rethrowing it is how its type gets tested.
        std::rethrow_exception(failure);
    } catch (const TaskCancelledError&) {
        cancelled = true;
    } catch (...) {
    }
    // Once a stop was requested, any error counts as cancellation and returns to Idle without a
    // message. A report that arrived anyway has already been kept above.
    if (cancelled)
        setUsageState(Idle{});
    else
        setUsageState(Failed{TovanFailurePresentation(failure, QStringLiteral("your AI usage")).message});
}

} // namespace tovan
