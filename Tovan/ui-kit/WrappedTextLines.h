#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace tovan::kit {

// `text` wrapped at `width` in `font`, its line breaks kept, in at most `maxLines` lines; when text
// remains after the last one, that line takes the rest on one line cut short with "…". Each line is
// trimmed; an empty text gives one empty line.
QStringList wrappedTextLines(const QString& text, const QFont& font, double width, int maxLines);

} // namespace tovan::kit
