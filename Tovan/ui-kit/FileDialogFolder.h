#pragma once

#include <QString>
#include <QStringList>

namespace tovan {

// Where Tovan's file dialogs open, opening and saving alike: the first of `candidates` that exists
// (by default the learner's Downloads, then Documents folder), else the home folder. Never the
// folder Tovan happened to be started from.
QString fileDialogStartFolder(QStringList candidates = {});

} // namespace tovan
