#pragma once

#include <QString>

namespace tovan {

// What a screen shows of a text too long for it: its first `limit` UTF-16 units (never half a
// surrogate pair) and an ellipsis, and whether anything was left out. Wherever the text is kept
// (a record, an answer) it stays whole; only what is drawn is cut.
struct ShownText {
    QString text;
    bool cut = false;
};
ShownText shownText(const QString& text, qsizetype limit);

} // namespace tovan
