#pragma once

#include "contracts/account/AccountUsageEnvelope.h"
#include "platform/supabase/SupabaseSession.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace tovan {

class TovanSettingsAccount;

// The state behind the settings dialog: the editable account name with its save, and the AI usage
// with its load. One per opening of the dialog.
class TovanSettingsModel : public QObject {
    Q_OBJECT
public:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Loaded {
        AccountUsageEnvelope usage;
        friend bool operator==(const Loaded&, const Loaded&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using UsageState = std::variant<Idle, Loading, Loaded, Failed>;

    static constexpr int maximumNameLength = 80; // user-perceived characters
    static QString nameUpdatedMessage() { return QStringLiteral("Name updated."); }

    // The name starts from the user's metadata and e-mail address; the user itself is not kept.
    TovanSettingsModel(const SupabaseUser& user, std::shared_ptr<TovanSettingsAccount> account, QObject* parent = nullptr);
    ~TovanSettingsModel() override;

    const QString& savedName() const { return m_savedName; }
    const QString& name() const { return m_name; }
    const UsageState& usageState() const { return m_usageState; }
    bool isSavingName() const { return m_isSavingName; }
    const std::optional<QString>& nameMessage() const { return m_nameMessage; }

    // The name as it would be stored: trimmed at both ends, then cut to its first 80 characters.
    static QString nameCandidate(const QString& text);
    // "full_name", then "name", the first whose candidate is not empty; else the name made from the
    // e-mail address, which may be empty.
    static QString initialAccountName(const QHash<QString, QString>& metadata, const std::optional<QString>& email);

    bool canSaveName() const;
    void setName(const QString& name);
    // The field's edit: the new text, and a message that no longer fits the candidate is cleared.
    void editName(const QString& name);
    void clearNameMessage() { setNameMessage(std::nullopt); }

    // Stores the candidate unless it is empty, already saved or a save is running. Never throws.
    QCoro::Task<void> saveName();
    // Loads the usage unless it is loaded and `force` is false. Never throws. Only the newest load
    // writes the state; an older one ending later, or being cancelled, leaves it alone.
    QCoro::Task<void> loadUsage(bool force, std::stop_token stop = {});

    // The words for a failed save of the name, by what kind of failure it was.
    static QString saveFailureMessage(const std::exception_ptr& error);

Q_SIGNALS:
    void changed();
    void savedNameChanged();
    void nameChanged();
    void usageStateChanged();
    void isSavingNameChanged();
    void nameMessageChanged();

private:
    void setSavedName(const QString& name);
    void setUsageState(UsageState state);
    void setSavingName(bool saving);
    void setNameMessage(std::optional<QString> message);

    std::shared_ptr<TovanSettingsAccount> m_account;
    QString m_savedName;
    QString m_name;
    UsageState m_usageState = Idle{};
    bool m_isSavingName = false;
    std::optional<QString> m_nameMessage;
    QUuid m_usageToken; // the newest usage load
};

} // namespace tovan
