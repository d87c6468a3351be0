#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QUuid>

class QLabel;
class QVBoxLayout;

namespace tovan {

class ExportSheetButton;
class MediaCancelButton;
class OutsideClickDismissal;

// What the two export sheets share: the header with its close button, a scrolling body, the
// footer with its note, Cancel and Export, and the export flow. The sheet is laid out at its
// layout size and drawn at `scale` of it: every metric and font size is multiplied by the scale.
class ExportSheet : public QDialog {
    Q_OBJECT
public:
    struct Chrome {
        QSizeF layoutSize;
        double scale = 1;
        QString symbol;
        QColor symbolColor;
        QColor tileColor;
        QString title;
        QString subtitle;
        QString closeLabel;
        QColor tint;
        double sectionSpacing = 22;
    };

    ExportSheet(Chrome chrome, QWidget* parent);
    ~ExportSheet() override;

    double scale() const { return m_chrome.scale; }
    bool presentingSavePanel() const { return m_presentingSavePanel; }
    bool isExportEnabled() const;
    // Draw opacity of Export: 0.42 while it cannot be pressed.
    double exportOpacity() const { return isExportEnabled() ? 1.0 : 0.42; }
    QString exportText() const { return m_exportText; }
    QString footerNote() const;

    ExportSheetButton* exportButton() const { return m_export; }
    ExportSheetButton* closeButton() const { return m_close; }
    MediaCancelButton* cancelButton() const { return m_cancel; }
    OutsideClickDismissal* outsideClicks() const { return m_outsideClicks; }

    // Export: reads what is chosen once, waits for the model, then closes on a started job or
    // stays as it was. A second press while waiting does nothing.
    void pressExport();
    // Closes the sheet; what is chosen goes with it.
    void dismiss();

    int px(double points) const { return qRound(points * m_chrome.scale); }
    QFont font(double points, int weight) const;

Q_SIGNALS:
    void presentingSavePanelChanged(bool presenting);

protected:
    // The export of what is chosen now; true when a job started.
    virtual QCoro::Task<bool> startExport() = 0;
    // Brings every look in line with the current choice and the flag.
    virtual void refresh() = 0;

    QVBoxLayout* body() const { return m_body; }
    QWidget* section(const QString& caption, QWidget* captionLine, QWidget* content);
    QLabel* captionLabel(const QString& caption) const;
    // A rounded box of rows split by dividers.
    QWidget* box(const QList<QWidget*>& rows);
    void setExportText(const QString& text);
    void setExportAccessibleName(const QString& name);
    void setHasSomethingToExport(bool has);
    void setFooterNote(const QString& note);
    void refreshChrome();

    QColor secondary() const;
    QColor primary() const;
    // A notebook's emblem with its `size` square at `origin`. Emblems are drawn once into a picture
    // when first in view: a sheet of hundreds of notebooks makes no widget per emblem.
    void paintNotebookArtwork(QPainter& painter, const QUuid& id, QPointF origin, double size) const;

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setPresentingSavePanel(bool on);
    void applyColors();

    Chrome m_chrome;
    QVBoxLayout* m_body = nullptr;
    ExportSheetButton* m_close = nullptr;
    ExportSheetButton* m_export = nullptr;
    MediaCancelButton* m_cancel = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_note = nullptr;
    QList<QLabel*> m_secondaryLabels;
    OutsideClickDismissal* m_outsideClicks = nullptr;
    QString m_exportText;
    bool m_hasSomething = false;
    bool m_presentingSavePanel = false;
    mutable QHash<QUuid, QPixmap> m_artwork;
};

} // namespace tovan
