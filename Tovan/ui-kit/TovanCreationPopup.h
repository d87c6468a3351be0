#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QHBoxLayout;
class QAbstractButton;
class QVariantAnimation;

namespace tovan {

// What a caller hands the creation popup. Every text but "Look", "Shuffle look", "Cancel", "Close" and
// "Creating…" is the caller's.
struct TovanCreationPopupConfiguration {
    QString title;
    QString subtitle;
    QString fieldTitle;
    QString placeholder;
    QString lookTitle;
    QString lookSubtitle;
    QString footerNote;
    QString primaryTitle;
    QString shuffleHelp;
    std::optional<QString> errorMessage;
    // Run once each time the popup comes into view.
    std::function<void()> prepare;
    // The caller's presentation flag; the popup only ever writes false.
    std::function<void(bool)> setPresented;
    // Performs the creation on the main thread; true means success.
    std::function<QCoro::Task<bool>(QString name, QUuid look)> create;
    // Draws the look for an identifier at a size (points).
    std::function<QWidget*(const QUuid& id, double size, QWidget* parent)> artwork;
};

// The one modal card for creating a named item with a generated look (a notebook, a workspace): a name
// field limited to 80 characters, the look with "Shuffle look", and the caller's creation on confirm.
// It covers its parent: a transparent backdrop that closes it when clicked, the card centred on it,
// drawn at 0.72 of its design size.
class TovanCreationPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScale = 0.72;
    static constexpr int kNameLimit = 80;
    // The card grows from this scale as it enters and shrinks back to it as it leaves.
    static constexpr double kEntranceScale = 0.985;

    TovanCreationPopup(TovanCreationPopupConfiguration configuration, QWidget* parent);

    // The caller's error text, re-read whenever it changes; nullopt hides the error line.
    void setErrorMessage(const std::optional<QString>& message);

    QString name() const;
    void setName(const QString& name);
    QString trimmedName() const;
    bool canCreate() const;
    bool isCreating() const { return m_creating; }
    QUuid appearanceID() const { return m_appearanceID; }
    bool isDismissed() const { return m_dismissed; }
    // The card's insertion or removal: 0 gone, 1 at rest. Its opacity follows it; its scale does too
    // (from 0.985) unless motion was reduced when it started.
    double presence() const { return m_presence; }
    double cardScale() const;
    // Whether a click on the backdrop closes the popup: only once its card has been on screen for
    // a double click's interval, so that presses meant for what was under it never do.
    bool takesBackdropClicks() const;

    // The user's actions, also reachable from code.
    void submit();
    void dismiss();
    void shuffleLook();

    // The raw text cut to its first 80 user-perceived characters (nothing else changes).
    static QString limitedName(const QString& text);

    QWidget* card() const { return m_card; }
    // Cards' shadows blurred so far in this process; tests watch it.
    static int shadowedBodiesMade();
    QLineEdit* nameField() const { return m_field; }
    QAbstractButton* createButton() const { return m_createButton; }
    QAbstractButton* cancelButton() const { return m_cancelButton; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    QAbstractButton* shuffleButton() const { return m_shuffleButton; }
    QLabel* errorLabel() const { return m_errorText; }
    QWidget* headerArtwork() const { return m_headerArtwork; }
    QWidget* lookArtwork() const { return m_lookArtwork; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildCard();
    void refresh();
    void replaceArtworks(bool animate);
    bool reduceMotion() const;
    void setPresence(double presence);
    void runTransition(double to, bool scales);

    TovanCreationPopupConfiguration m_configuration;
    QString m_lastName;
    bool m_creating = false;
    bool m_dismissed = false;
    QUuid m_appearanceID;

    QWidget* m_card = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_fieldFrame = nullptr;
    QHBoxLayout* m_headerRow = nullptr;
    QHBoxLayout* m_lookRow = nullptr;
    QWidget* m_headerArtwork = nullptr;
    QWidget* m_lookArtwork = nullptr;
    QAbstractButton* m_createButton = nullptr;
    QAbstractButton* m_cancelButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QAbstractButton* m_shuffleButton = nullptr;
    QWidget* m_errorLine = nullptr;
    QLabel* m_errorText = nullptr;
    QPointer<QVariantAnimation> m_fade;
    double m_presence = 1;
    // Since the card was first drawn in this showing; invalid until then.
    QElapsedTimer m_drawnAt;
    bool m_transitionScales = false;
};

} // namespace tovan
