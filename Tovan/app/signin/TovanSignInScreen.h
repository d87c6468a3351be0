#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QShortcut;

namespace tovan {

class TovanQuestionGarden;
class TovanTextBlock;

// The second signed-out screen: Back, the headline and tagline, "Sign in with Google", the error
// line and the question garden, side by side from 780 wide and in one scrolling column below that.
// It signs nobody in itself: it shows the owner's flags and calls the owner's actions. Its own state
// is the garden's selection; a background click, a click in the text column and Escape clear it.
class TovanSignInScreen : public QWidget {
    Q_OBJECT
public:
    // `cancel`, when given, is offered as a "Cancel" button under the Google button while signing in.
    TovanSignInScreen(QImage artwork, bool isSigningIn, std::optional<QString> errorMessage, std::function<void()> back,
                      std::function<void()> signIn, std::optional<int> selectedIndex,
                      std::function<void()> cancel = {}, QWidget* parent = nullptr);
    ~TovanSignInScreen() override;

    static QString headlineFirstLine() { return QStringLiteral("Understand anything,"); }
    static QString headlineSecondLine() { return QStringLiteral("from first principles."); }
    static QString taglineText()
    {
        return QStringLiteral("Follow your questions. Connect ideas. Build understanding that stays with you.");
    }
    static QString signInTitle() { return QStringLiteral("Sign in with Google"); }
    static QString signingInTitle() { return QStringLiteral("Signing in…"); }
    static QString cancelTitle() { return QStringLiteral("Cancel"); }
    static QString copyLinkTitle() { return QStringLiteral("Copy Link"); }

    bool isSigningIn() const { return m_isSigningIn; }
    void setSigningIn(bool signingIn);
    // The owner's patience ran out while signing in: a note under Cancel says Tovan still waits.
    // Cleared with the sign-in.
    bool showsStillWaiting() const { return m_stillWaiting; }
    void setStillWaiting(bool waiting);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // A new message is told to a screen reader as it appears.
    void setErrorMessage(const std::optional<QString>& message);
    // The sign-in page no browser took: "Copy Link" under the error line copies its address, to
    // be opened in a browser by hand. None hides it.
    std::optional<QUrl> unopenedPage() const { return m_unopenedPage; }
    void setUnopenedPage(const std::optional<QUrl>& page);

    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(std::optional<int> index);

    bool isWide() const;
    QAbstractButton* backButton() const { return m_back; }
    QAbstractButton* googleButton() const { return m_google; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* copyLinkButton() const { return m_copyLink; }
    // The red line under the Google button (hidden when there is no message).
    TovanTextBlock* errorLine() const { return m_error; }
    TovanTextBlock* stillWaitingNote() const { return m_stillWaitingNote; }
    TovanTextBlock* headlineLine(int index) const { return index == 0 ? m_headline1 : m_headline2; }
    TovanTextBlock* tagline() const { return m_tagline; }
    TovanQuestionGarden* garden() const { return m_garden; }
    QWidget* textColumn() const { return m_column; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Whether the Google button is drawn hovered (and shows the pointing hand).
    bool isGoogleButtonHovered() const;
    // The darkening laid over the Google button's fill right now.
    double googleOverlayOpacity() const;

    void setReturnKeyEnabled(bool enabled);

Q_SIGNALS:
    void selectedIndexChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutScreen();
    void layoutColumn(int width);
    int columnHeight(int width) const;
    void refreshState();
    bool showsCopyLink() const { return m_unopenedPage && m_errorMessage && !m_isSigningIn; }

    std::optional<QString> m_errorMessage;
    std::optional<QUrl> m_unopenedPage;
    bool m_isSigningIn;
    bool m_stillWaiting = false;
    std::function<void()> m_backAction;
    std::function<void()> m_signInAction;
    std::function<void()> m_cancelAction;
    std::optional<int> m_selectedIndex;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QWidget* m_column;
    QAbstractButton* m_back;
    TovanTextBlock* m_headline1;
    TovanTextBlock* m_headline2;
    TovanTextBlock* m_tagline;
    QAbstractButton* m_google;
    QAbstractButton* m_cancel;
    TovanTextBlock* m_error;
    QAbstractButton* m_copyLink;
    TovanTextBlock* m_stillWaitingNote;
    TovanQuestionGarden* m_garden;
    QList<QShortcut*> m_returnKeys;
};

} // namespace tovan
