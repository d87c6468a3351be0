#pragma once

// Metatypes that several test files of this folder put in their data tables; the folder is built as
// one unity file, so each is declared once, here.
#include <QMetaType>
#include <QUuid>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(std::optional<qint64>)
