#pragma once

// The failure presentation lives in backend/ so that screen models can use it; app code may still
// include it by this path.
#include "backend/TovanFailurePresentation.h"
