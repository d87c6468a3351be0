#pragma once

#include "sources/model/SourceUploadCandidate.h"

#include <QAbstractButton>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace tovan {

class SourceKindBadge;
class TovanActivitySpinner;

// The look of the sheet's Finish button: 13-point medium label, 34 tall, accent on a light accent
// fill when enabled, secondary on a fainter one when not; 98 % while pressed.
class UploadFinishButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit UploadFinishButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A borderless symbol button (close, retry, remove, browse).
class UploadSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    UploadSymbolButton(QString symbol, double symbolSize, QSize size, QWidget* parent = nullptr);
    // The browse button's 64-point accent circle.
    void setCircleFill(bool on);
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    QSize m_size;
    bool m_circle = false;
};

// The dashed drop target with the browse button. Takes dragged URLs; `dropped` hands over every
// URL in the order received, and `accepted` says whether any arrived.
class SourceUploadDropZone : public QWidget {
    Q_OBJECT
public:
    explicit SourceUploadDropZone(QWidget* parent = nullptr);

    bool isDropTargeted() const { return m_targeted; }
    QAbstractButton* browseButton() const { return m_browse; }

Q_SIGNALS:
    void dropped(const QList<QUrl>& urls);
    void dropTargetedChanged(bool targeted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    QAbstractButton* m_browse;
    bool m_targeted = false;
};

// One candidate: kind badge, title and status, and the controls its state allows.
class SourceUploadCandidateRow : public QWidget {
    Q_OBJECT
public:
    explicit SourceUploadCandidateRow(QWidget* parent = nullptr);
    void setCandidate(const SourceUploadCandidate& candidate);
    void setDivider(bool on);

    const SourceUploadCandidate& candidate() const { return m_candidate; }
    bool hasDivider() const { return m_divider; }
    QString statusText() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* statusLabel() const { return m_status; }
    QAbstractButton* retryButton() const { return m_retry; }
    QAbstractButton* removeButton() const { return m_remove; }
    QWidget* spinner() const;

    static QString statusText(const SourceUploadCandidate& candidate);

Q_SIGNALS:
    void retryRequested(const tovan::SourceUploadCandidate& candidate);
    void removeRequested(const tovan::SourceUploadCandidate& candidate);

protected:
    void paintEvent(QPaintEvent* event) override;

private:

    SourceUploadCandidate m_candidate;
    bool m_divider = false;
    SourceKindBadge* m_badge;
    QLabel* m_title;
    QLabel* m_status;
    TovanActivitySpinner* m_spinner;
    UploadSymbolButton* m_retry;
    UploadSymbolButton* m_remove;
};

} // namespace tovan
