/*
 * Defines the logging category whose messages appear under the name Tovan.Updates.
 */
#include "platform/updates/UpdateLog.h"

namespace tovan::updates {
Q_LOGGING_CATEGORY(lcUpdates, "Tovan.Updates")
}
