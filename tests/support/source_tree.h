#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

namespace korvath::test {

// Writes each (path relative to root, text) as a file, making its folders: a small tree for a
// check that walks one. False when any of it could not be written.
inline bool writeSourceTree(const QString &root, const QList<QPair<QString, QString>> &files)
{
    const QDir base(root);
    for (const auto &[path, text] : files) {
        if (!base.mkpath(QFileInfo(path).path()))
            return false;
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            return false;
    }
    return true;
}

} // namespace korvath::test
