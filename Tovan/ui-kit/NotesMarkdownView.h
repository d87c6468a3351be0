#pragma once

#include "foundation/NotesMarkdownBlock.h"
#include "ui-kit/TovanPalette.h"

#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovan {

class NotesMarkdownLazyColumn;

// The application's one Markdown renderer: paragraphs, lists, quotes and code blocks with inline
// Markdown, in `textFont`, in the primary text colour or (usesPrimaryText false) that colour at 70 %.
// Text is selectable; only web links open, in the default browser. A long text shows whole, its
// blocks made as they come near the screen; one block too long for the screen (a megabyte of one
// paragraph) shows its first part and says what was cut. markdown() stays whole.
class NotesMarkdownView : public QWidget {
    Q_OBJECT
public:
    NotesMarkdownView(const QString& markdown, bool usesPrimaryText, const QFont& textFont, QWidget* parent = nullptr);

    QString markdown() const { return m_markdown; }
    bool usesPrimaryText() const { return m_usesPrimaryText; }
    QFont textFont() const { return m_textFont; }
    void setMarkdown(const QString& markdown);
    // The whole text as drawn, blocks apart by a blank line, also where blocks are not made yet.
    QString plainText() const;
    // The column of a long text, which makes only the blocks near the screen; null for a short one.
    NotesMarkdownLazyColumn* column() const { return m_column; }
    // Puts every text, short ones too, in that column: for a text that grows as it streams in, so
    // that a burst of it never makes all its blocks at once, and the blocks are not all made again
    // when it grows past a short text's size.
    void setAlwaysInColumn(bool always);

    // Opens `url` when it is an http or https link; anything else stays inert. Returns whether it opened.
    static bool openLink(const QUrl& url);
    // Replaces the browser hand-off (the application's link opener, tests); an empty function
    // restores the desktop's.
    static void setLinkOpener(std::function<void(const QUrl&)> opener);

    static QColor quoteAccent(bool dark);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void clearLayout(qsizetype kept);

    QString m_markdown;
    bool m_usesPrimaryText;
    QFont m_textFont;
    QVBoxLayout* m_layout;
    bool m_rebuilding = false;
    bool m_alwaysInColumn = false;
    void takeShownItems();

    // Keeps of each block only what is shown of it.
    NotesMarkdownIncrementalParser m_parser{notesMarkdown::shownKeptLength};
    QList<NotesMarkdownShownItem> m_shown; // every item drawn, of the whole text
    QList<qsizetype> m_shownStarts;        // where each block's items start in m_shown
    qsizetype m_unchangedShown = 0;        // leading items of m_shown known to be as before
    QList<NotesMarkdownShownItem> m_items; // what the layout shows, one view each (a short text)
    NotesMarkdownLazyColumn* m_column = nullptr;
    std::optional<ColorScheme> m_builtScheme;
};

} // namespace tovan
