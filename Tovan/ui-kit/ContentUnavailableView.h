#pragma once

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
    void setAction(const QString& title, std::function<void()> action);
    QPushButton* actionButton() const { return m_action; }
    // A second button beside the first (after it); an empty title removes it.
    void setSecondaryAction(const QString& title, std::function<void()> action);
    QPushButton* secondaryActionButton() const { return m_secondary; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshLook();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
    QPushButton* m_action = nullptr;
    std::function<void()> m_actionCallback;
    QPushButton* m_secondary = nullptr;
    std::function<void()> m_secondaryCallback;
};

} // namespace tovan
