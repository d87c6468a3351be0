#pragma once

#include "foundation/TovanError.h"

#include <QString>

namespace tovan {

// A file or folder operation failed (the platform's file-system error domain). `path` names what
// was worked on, for logs; the message a learner may read does not carry it.
class FileSystemError : public TovanError {
public:
    enum class Operation { createFolder, create, write, read, copy, replace, move, remove };

    FileSystemError(Operation operation, QString path, QString detail = {});
    Operation operation() const { return m_operation; }
    QString path() const { return m_path; }
    QString detail() const { return m_detail; } // the system's own words, when it gave any

    static QString operationName(Operation operation);

private:
    Operation m_operation;
    QString m_path;
    QString m_detail;
};

} // namespace tovan
