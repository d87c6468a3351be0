#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tovan {

// Beneath a text box that was given a text too long to lay out at once (a kept draft restored at
// start, a long paste): says that only its beginning is shown and all of it is kept, and copies the
// whole. Qt lays a paragraph out whole: one unbroken line of 600,000 characters held the window for
// minutes, so such a text box shows beginningOf() the text, read-only, until it is given another.
// The notice is told to assistive technology as it appears and describes the box while it shows.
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
    QLabel* label() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setHeldText(const QString& text);
    void describe(QPlainTextEdit* box);
    void tell();
    QString m_held; // shares the caller's copy; null while the box shows its text whole
    QString m_told;        // the message last told, until the notice goes
    QString m_description; // what this notice made the box's description
    QLabel* m_label;
    QPushButton* m_copy;
};

// A plain-text box whose pastes and drops are measured before Qt lays them out: one that would make
// its text too long to lay out at once is not inserted but handed whole to the owner, once Qt is
// done with the insertion (the box takes nothing else meanwhile); the owner puts it through its
// model and so into the box by LongTextNotice::showIn. Anything shorter goes in as Qt inserts it.
class LongTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using TakeLongText = std::function<void(const QString& whole)>;

    explicit LongTextEdit(QWidget* parent = nullptr);
    void setLongTextTaker(TakeLongText take) { m_take = std::move(take); }

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    // The box's text with `inserted` in place of its selection, spelt as the box would give it
    // back (line breaks as line feeds).
    QString textWithInserted(const QString& inserted) const;
    TakeLongText m_take;
};

} // namespace tovan
