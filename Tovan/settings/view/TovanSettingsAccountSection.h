#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace tovan {

class SettingsAccountAvatar;
class SettingsMessageLine;
class SettingsPill;
class SettingsText;
class TovanSettingsModel;

// The Account section: who is signed in, the editable display name, the e-mail address, since when
// the account exists, and signing out of this computer. Draws and edits the model; the e-mail
// address and the creation time are those of the user when settings opened.
class TovanSettingsAccountSection : public QWidget {
    Q_OBJECT
public:
    struct Account {
        std::optional<QString> email;
        std::optional<QDateTime> createdAt;
    };

    TovanSettingsAccountSection(TovanSettingsModel* model, Account account, std::function<void()> close,
                                std::function<void()> signOut, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_field; }
    SettingsPill* saveButton() const { return m_save; }
    SettingsPill* signOutButton() const { return m_signOutButton; }
    // The message line; hidden while the model has no message.
    QWidget* messageLine() const { return m_message; }
    QString messageText() const;
    bool messageIsSuccess() const;
    QString headerName() const;
    QString headerEmail() const;
    QString emailRowText() const;
    QString memberSinceText() const;

    // "Name updated." exactly is a success; every other message is drawn as a failure.
    static bool isSuccessMessage(const QString& message);
    // The abbreviated date of the current locale and time zone, without time; empty when unknown.
    static QString memberSince(const std::optional<QDateTime>& createdAt);

private:
    void refresh();
    void save();

    TovanSettingsModel* m_model;
    std::function<void()> m_close;
    std::function<void()> m_signOut;
    SettingsAccountAvatar* m_avatar;
    SettingsText* m_headerName;
    QLabel* m_headerEmail;
    QLineEdit* m_field;
    SettingsPill* m_save;
    QLabel* m_emailValue;
    QLabel* m_memberSince;
    QWidget* m_message;
    SettingsMessageLine* m_messageLine;
    SettingsPill* m_signOutButton;
};

} // namespace tovan
