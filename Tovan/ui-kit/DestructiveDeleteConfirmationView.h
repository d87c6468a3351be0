#pragma once

#include "ui-kit/HostedSheet.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tovan {

// One run of the dialog's message; runs without their own colour take the secondary colour.
struct DestructiveDeleteMessageRun {
    QString text;
    bool bold = false;
    std::optional<QColor> color;
};

// The one confirmation before anything the learner owns is deleted. It deletes nothing itself: the
// confirm step (the destructive button, or Return) closes the sheet first when `dismissOnConfirm`
// and then calls `confirm`; with typed confirmation it does nothing until the field holds exactly
// "DELETE". The close button, Cancel, Escape and closing the window leave without confirming.
//
// Return confirms only when it is pressed after the sheet appeared: the press that chose the
// menu item behind it, or that key's auto-repeat, never confirms.
//
// Over a window it is a sheet: window-modal, without a frame of its own (its title and close
// button are its own), centred on that window near its top, and kept there while the window moves.
class DestructiveDeleteConfirmationView : public HostedSheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static QColor destructiveRed();

    DestructiveDeleteConfirmationView(QString title, QList<DestructiveDeleteMessageRun> message,
                                      QString accessibilityContext, std::optional<QString> error, bool dismissOnConfirm,
                                      bool requiresTypedConfirmation, QString confirmTitle, std::function<void()> confirm,
                                      QWidget* parent = nullptr);
    DestructiveDeleteConfirmationView(QString title, const QString& message, QString accessibilityContext,
                                      std::optional<QString> error, bool dismissOnConfirm, bool requiresTypedConfirmation,
                                      QString confirmTitle, std::function<void()> confirm, QWidget* parent = nullptr);

    // Plain equality with "DELETE" when typing is required; always true otherwise.
    static bool confirmationAllowed(bool requiresTypedConfirmation, const QString& text);
    bool isConfirmationAllowed() const;

    QString title() const { return m_title; }
    QString messageText() const;
    QString confirmTitle() const { return m_confirmTitle; }
    bool dismissesOnConfirm() const { return m_dismissOnConfirm; }
    bool requiresTypedConfirmation() const { return m_requiresTyped; }
    std::optional<QString> error() const { return m_error; }

    QLineEdit* confirmationField() const { return m_field; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* confirmButton() const { return m_confirmButton; }

    // The confirm button's action and Return's.
    void confirmStep();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(const QList<DestructiveDeleteMessageRun>& message, const QString& accessibilityContext);
    void refreshConfirmState();

    QString m_title;
    QList<DestructiveDeleteMessageRun> m_message;
    std::optional<QString> m_error;
    bool m_dismissOnConfirm;
    bool m_requiresTyped;
    QString m_confirmTitle;
    std::function<void()> m_confirm;

    QLineEdit* m_field = nullptr;
    QLabel* m_errorLabel = nullptr;
    QAbstractButton* m_close = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_confirmButton = nullptr;
    QWidget* m_fieldFrame = nullptr;
};

} // namespace tovan
