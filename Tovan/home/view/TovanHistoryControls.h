#pragma once

#include <QWidget>

#include <functional>

namespace tovan {

class HeaderSymbolButton;

// Back, Forward and Refresh with Ctrl+[, Ctrl+] and Ctrl+R. Back and Forward are dimmed and ignore
// clicks and their shortcuts while there is nowhere to go; Refresh always works.
class TovanHistoryControls : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> goBack;
        std::function<void()> goForward;
        std::function<void()> refresh;
    };

    explicit TovanHistoryControls(QWidget* parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    void setHistory(bool canGoBack, bool canGoForward);

    HeaderSymbolButton* backButton() const { return m_back; }
    HeaderSymbolButton* forwardButton() const { return m_forward; }
    HeaderSymbolButton* refreshButton() const { return m_refresh; }

private:
    Actions m_actions;
    HeaderSymbolButton* m_back;
    HeaderSymbolButton* m_forward;
    HeaderSymbolButton* m_refresh;
};

} // namespace tovan
