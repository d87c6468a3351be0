#pragma once

#include <QByteArray>
#include <QString>

namespace tovan::text {

// The order of names in a file list: the user's locale, numbers compared by value ("Item 9" before
// "Item 10"). Only canonically equal texts compare as 0. Safe on any thread.
int localizedStandardCompare(const QString& a, const QString& b);
// Bytes that order like localizedStandardCompare when compared as unsigned bytes; for sorting many
// texts, each turned into its key once.
QByteArray localizedSortKey(const QString& s);

} // namespace tovan::text
