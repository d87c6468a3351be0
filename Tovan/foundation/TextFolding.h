#pragma once

#include <QString>

namespace tovan::text {

// Case-, diacritic- and width-insensitive form for matching ("Ｃafé" and "cafe" fold alike).
QString fold(const QString& s);

// Trims white space and line breaks at both ends (Unicode-aware).
QString trimmed(const QString& s);

// A letter, mark or number of any script: what counts as part of a word or a slug.
bool isAlphanumeric(char32_t c);

// Number of user-perceived characters (grapheme clusters).
int graphemeCount(const QString& s);
// The first `count` grapheme clusters of `s` (never splits a cluster).
QString graphemePrefix(const QString& s, int count);

} // namespace tovan::text
