#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tovan {

// The empty-state view: a large symbol, a title and a description, centred. Texts are plain.
class ContentUnavailableView : public QWidget {
    Q_OBJECT
public:
    ContentUnavailableView(const QString& title, const QString& symbolName, const QString& description,
                           QWidget* parent = nullptr);

    QString title() const;
    QString symbolName() const { return m_symbolName; }
    QString description() const;
    void setTitle(const QString& title);
    void setSymbolName(const QString& symbolName);
    void setDescription(const QString& description);
    // One optional action under the description, a button bound to Return; an empty title removes it.
    // Focus given to the view goes to the button; the button that had the keyboard as the view
    // hid (Try Again pressed) has it again when the view shows again, unless the learner moved on.
    void setAction(const QString& title, std::function<void()> action);
    QPushButton* actionButton() const { return m_action; }
    // A second button beside the first (after it); an empty title removes it.
    void setSecondaryAction(const QString& title, std::function<void()> action);
    QPushButton* secondaryActionButton() const { return m_secondary; }
    // A view that stands for a failure (a screen that could not load) tells a screen reader its
    // title and description as it appears, and again when they change while it shows; an empty
    // state is found by the learner and says nothing of itself.
    void setToldWhenShown(bool told);
    // The same failure came again while the view shows (a retry that failed for the same reason):
    // told once more, as the learner asked again.
    void tellAgain();
    // What it tells: the title, ". " and the description (the title alone without one).
    QString toldText() const;

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshLook();
    void tell();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_action = nullptr;
    std::function<void()> m_actionCallback;
    QPushButton* m_secondary = nullptr;
    std::function<void()> m_secondaryCallback;
    bool m_toldWhenShown = false;
    bool m_tellPending = false;
    QString m_told; // what was told while it shows; empty once it is hidden
    // The button had the keyboard as the view hid, and where Qt handed it on.
    bool m_focusLeft = false;
    QPointer<QWidget> m_focusWentTo;
};

} // namespace tovan
