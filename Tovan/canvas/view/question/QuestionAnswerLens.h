#pragma once

#include <QHashFunctions>

namespace tovan {

// Which rendering of an answer is shown; the view that shows the answer owns it.
enum class QuestionAnswerLens { answer, simpler };

inline size_t qHash(QuestionAnswerLens lens, size_t seed = 0) { return ::qHash(int(lens), seed); }

} // namespace tovan
