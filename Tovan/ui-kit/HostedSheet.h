#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

namespace tovan {

// A dialog that, given a parent, hangs from the parent's window as a sheet: window-modal, without a
// frame of its own (it draws its title, close button and a thin edge), centred on that window near
// its top each time it shows, and kept there while the window moves or resizes. Without a parent it
// is a plain dialog.
class HostedSheet : public QDialog {
    Q_OBJECT
public:
    explicit HostedSheet(QWidget* parent = nullptr);

    // Where a sheet `size` stands over a window whose content area is `host`. A sheet that can be
    // taller than its window fits itself first (fitToHost).
    static QRect sheetGeometry(const QRect& host, const QSize& size);

    void setVisible(bool visible) override;

protected:
    QWidget* host() const { return m_host; }
    // The size the sheet takes over its window.
    virtual QSize sheetSize() const;
    // Lets the sheet fit its content to its window's height before it is placed (a sheet taller
    // than its window scrolls its middle); by default nothing.
    virtual void fitToHost() {}
    // Fits and places the sheet over its window again (its content changed its height).
    void placeOverHost();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_host = nullptr;
};

} // namespace tovan
