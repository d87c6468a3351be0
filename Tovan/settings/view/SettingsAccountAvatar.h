#pragma once

#include <QString>
#include <QWidget>

namespace tovan {

// The badge's initial: the first character of the saved name, upper-cased with the full mapping
// (so "ß" gives "SS"); "A" when the name is empty.
QString accountInitial(const QString& savedName);

// The square initial badge of the signed-in account: the initial in bold at 0.41 of the side, in the
// accent colour, on the soft accent in a rounded square of radius 0.3 of the side.
class SettingsAccountAvatar : public QWidget {
    Q_OBJECT
public:
    SettingsAccountAvatar(double size, QWidget* parent = nullptr);
    void setSavedName(const QString& savedName);
    QString initial() const { return m_initial; }
    QSize sizeHint() const override { return QSize(int(m_size), int(m_size)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    QString m_initial = QStringLiteral("A");
};

} // namespace tovan
