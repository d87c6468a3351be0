#pragma once

// Metatypes that several test files of this folder put in their data tables; the folder is built as
// one unity file, so each is declared once, here.
#include <QMetaType>
#include <QUuid>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QUuid>)
Q_DECLARE_METATYPE(std::optional<qint64>)

#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "contracts/assessments/QuizEnumerations.h"
#include "ui-kit/TovanPalette.h"

#include <QString>

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(tovan::QuizItemType)
Q_DECLARE_METATYPE(tovan::QuizResult)
Q_DECLARE_METATYPE(tovan::QuizRetakeMode)
Q_DECLARE_METATYPE(tovan::QuizDifficulty)
Q_DECLARE_METATYPE(tovan::QuizSourceReadiness)
Q_DECLARE_METATYPE(tovan::PracticeDraftSaveState)
Q_DECLARE_METATYPE(tovan::SemanticColor)
