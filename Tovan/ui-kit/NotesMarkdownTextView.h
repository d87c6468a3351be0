#pragma once

#include "foundation/NotesInlineMarkdown.h"

#include <QHash>
#include <QTextBrowser>

namespace tovan {

// One block of inline Markdown as selectable text: the runs are written into the document through a
// cursor (never through HTML or Markdown import), it grows to its text's height for the width it is
// given and never scrolls. Links show in `linkColor`; a click on one asks the notes renderer to open it.
class NotesMarkdownTextView : public QTextBrowser {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor textColor;
        QColor linkColor;
        double lineSpacing = 3;
    };

    NotesMarkdownTextView(const QList<NotesInlineRun>& runs, const Look& look, QWidget* parent = nullptr);

    // The document's text as shown (for tests and accessibility).
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(const QList<NotesInlineRun>& runs, const Look& look);

    // Heights laid out so far, by width: each layout takes the whole paragraph again, and layouts
    // ask for the same few widths many times. The text never changes after it is filled.
    mutable QHash<int, int> m_heights;
};

} // namespace tovan
