#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QPlainTextEdit;

namespace tovan {

class LongTextNotice;

// The inline question editor of both card forms: a multi-line field on a soft rounded fill, then
// "Cancel" and "Save". Save hands the text on exactly as typed (the model trims it); Ctrl+Return
// saves, Return alone starts a new line. A text too long to lay out at once (given, or made so by
// a paste) shows its beginning, read-only, over the long-text notice, and is saved whole. Sizes
// are fixed card points, drawn at `zoom`.
class QuestionInlineEditor : public QWidget {
    Q_OBJECT
public:
    QuestionInlineEditor(const QString& text, std::function<void(const QString&)> textChanged,
                         std::function<void()> cancel, std::function<void(const QString&)> save, QWidget* parent = nullptr,
                         double zoom = 1);

    QString text() const;
    // Shortens the field so that the whole editor fits in `height` pixels (the collapsed tile has
    // less room than the field's 72 points); never taller than those 72 points.
    void fitHeight(int height);
    QPlainTextEdit* field() const { return m_field; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* saveButton() const { return m_save; }
    LongTextNotice* longTextNotice() const { return m_notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void saveNow();

    QPlainTextEdit* m_field;
    LongTextNotice* m_notice;
    QAbstractButton* m_cancel;
    QAbstractButton* m_save;
    double m_zoom;
    std::function<void()> m_cancelAction;
    std::function<void(const QString&)> m_saveAction;
};

} // namespace tovan
