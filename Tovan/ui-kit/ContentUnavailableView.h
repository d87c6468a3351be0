#pragma once

#include <QWidget>

class QLabel;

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

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();

    QString m_symbolName;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_description;
};

} // namespace tovan
