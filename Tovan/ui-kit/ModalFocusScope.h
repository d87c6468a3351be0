#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

// The first control under `root` that Tab reaches (shown, enabled, taking Tab focus); null when none.
QWidget* firstTabStopIn(QWidget* root);
// When `page` is about to be replaced and holds the focus: once `next` (asked for it after this
// turn) has a control Tab reaches, that control gets it, so the keyboard goes on from the new page.
void passFocusOn(QWidget* page, std::function<QWidget*()> next, QObject* context);

// Keeps keyboard focus inside a layer drawn over the window (a sheet, a search panel, a
// confirmation) while it shows: Tab and Shift+Tab go round its own controls instead of reaching the
// page behind it, and when it hides or goes, focus returns to where it was before it came.
class ModalFocusScope : public QObject {
    Q_OBJECT
public:
    // Belongs to `layer`; remembers the focus the layer takes over from when the layer shows.
    explicit ModalFocusScope(QWidget* layer);
    ~ModalFocusScope() override;

    // The control that gets focus back when the layer leaves.
    QWidget* returnsFocusTo() const { return m_previous; }
    // The control Tab (forward) or Shift+Tab moves to from `from` inside the layer; `from` itself
    // when the layer has no other.
    QWidget* nextInside(QWidget* from, bool forward) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool contains(const QWidget* widget) const;
    void takeOver();
    void giveBack();

    QWidget* m_layer;
    QPointer<QWidget> m_previous;
    bool m_previousRinged = false;
    bool m_shown = false;
};

} // namespace tovan
