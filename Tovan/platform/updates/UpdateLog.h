/*
 * Declares the one logging category shared by the updater's source files.
 */
#pragma once

#include <QLoggingCategory>

namespace tovan::updates {
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
}
