#pragma once

#include "contracts/canvas/CanvasSourceAnchor.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QPointer>

class QLabel;

namespace tovan {

class CanvasAttachmentPreviewSheet;

// A saved attachment as a chip (kind symbol, name, size); a click opens its picture in a sheet of
// the window. The chip never decodes the data URL; the sheet does, when it opens.
class CanvasAttachmentPreview : public QAbstractButton {
    Q_OBJECT
public:
    CanvasAttachmentPreview(CanvasQuestionAttachment attachment, QColor accent, QWidget* parent = nullptr);
    ~CanvasAttachmentPreview() override;

    const CanvasQuestionAttachment& attachment() const { return m_attachment; }
    bool isHovered() const { return m_hovered; }
    bool isShowingPreview() const { return m_sheet != nullptr; }
    CanvasAttachmentPreviewSheet* sheet() const { return m_sheet; }
    QString kindSymbol() const;
    QString sizeText() const;

    void showPreview();
    void closePreview();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CanvasQuestionAttachment m_attachment;
    QColor m_accent;
    bool m_hovered = false;
    QPointer<CanvasAttachmentPreviewSheet> m_sheet;
};

// The full-size picture of one attachment, 680 × 500, window-modal; Escape closes it.
class CanvasAttachmentPreviewSheet : public QDialog {
    Q_OBJECT
public:
    CanvasAttachmentPreviewSheet(const CanvasQuestionAttachment& attachment, QColor accent, QWidget* parent);

    bool showsImage() const { return !m_image.isNull(); }
    QSize imageSize() const { return m_image.size(); }
    QAbstractButton* closeButton() const { return m_close; }

private:
    QImage m_image;
    QAbstractButton* m_close = nullptr;
};

} // namespace tovan
