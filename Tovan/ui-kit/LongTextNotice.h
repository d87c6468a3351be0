#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tovan {

// Beneath a text box that was given back a text too long to lay out at once (a kept draft
// restored at start): says that only its beginning is shown and all of it is kept, and copies the
// whole. Qt lays a paragraph out whole: one unbroken line of 600,000 characters held the window for
// seconds, so such a text box shows beginningOf() the text, read-only, until it is given another.
class LongTextNotice : public QWidget {
    Q_OBJECT
public:
    // The longest paragraph, and the longest text, a text box is given whole.
    static constexpr qsizetype longestParagraphShown = 10'000;
    static constexpr qsizetype longestTextShown = 1'000'000;
    // How much of a text held back the text box shows.
    static constexpr qsizetype beginningShown = 2'000;

    static bool isTooLongToShow(const QString& text);
    // The first beginningShown units of `text`, never half of a character.
    static QString beginningOf(const QString& text);

    explicit LongTextNotice(QWidget* parent = nullptr);

    // Puts `text` in `box`: whole, or, when too long to show, its beginning, read-only, with this
    // notice shown. The box is given its texts only through here while this notice is beside it.
    void showIn(QPlainTextEdit* box, const QString& text);
    // Whether `box` shows `text` as showIn() put it there.
    bool showsIn(const QPlainTextEdit* box, const QString& text) const;
    // True while the box shows only the beginning of heldText(); its own edits are then no text.
    bool holdsBack() const { return !m_held.isNull(); }
    const QString& heldText() const { return m_held; }
    QString message() const;
    QPushButton* copyButton() const { return m_copy; }

private:
    void setHeldText(const QString& text);
    QString m_held; // shares the caller's copy; null while the box shows its text whole
    QLabel* m_label;
    QPushButton* m_copy;
};

} // namespace tovan
