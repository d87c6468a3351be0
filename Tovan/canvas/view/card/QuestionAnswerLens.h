#pragma once

namespace tovan {

// Which rendering of an answer is shown: the answer itself or its simpler rewording.
enum class QuestionAnswerLens { answer, simpler };

} // namespace tovan
