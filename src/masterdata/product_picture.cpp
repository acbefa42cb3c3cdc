/*
 * Keeps the picture of a product in bm_sp.TP. A file under the program's home root is stored
 * relative to it, and any other file by its absolute path. resolve and load turn a stored path
 * back into a file and an image. Backslashes in stored paths are read as slashes.
 */
#include "masterdata/product_picture.h"

#include "core/db/database.h"
#include "core/home.h"
#include "core/session.h"

#include <QDir>
#include <QFileInfo>

namespace ProductPicture {
namespace {

// The root is made absolute and cleaned, so relativeFilePath compares it with an equally cleaned
// file path.
QString homeRoot() { return QDir::cleanPath(QFileInfo(App::home().root()).absoluteFilePath()); }

const QString writeFailed = QStringLiteral("保存失败，请先保存然后重试！");

} // namespace

QString folder() { return App::home().path(QStringLiteral("图片")); }

// With the home root at /app, /app/图片/a.jpg is stored as "图片/a.jpg". /data/b.jpg would be
// "../data/b.jpg", so it is stored absolute. The isAbsolutePath check catches a file on another
// drive, where no relative path exists.
QString storedPath(const QString &chosenFile)
{
    if (chosenFile.isEmpty())
        return QString();
    const QString file = QDir::cleanPath(QFileInfo(chosenFile).absoluteFilePath());
    const QString relative = QDir(homeRoot()).relativeFilePath(file);
    if (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..") || QDir::isAbsolutePath(relative))
        return file;
    return relative;
}

QString resolve(const QString &stored)
{
    QString path = stored.trimmed();
    if (path.isEmpty())
        return QString();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    const QString clean = QDir::cleanPath(path);
    // A relative path that climbs above the home root resolves to nothing rather than to a file
    // outside it.
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return QString();
    return QDir::cleanPath(homeRoot() + QLatin1Char('/') + clean);
}

QImage load(const QString &stored)
{
    const QString file = resolve(stored);
    // A missing file, or a directory, gives a null image without trying to read it.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return QImage();
    return QImage(file);
}

QString read(const QString &code)
{
    return Db::scalarSql(QStringLiteral("SELECT TP FROM bm_sp WHERE BM = ?"), {code}).toString();
}

Outcome read(const QString &code, QString *path)
{
    path->clear();
    try {
        *path = read(code);
    } catch (const DbError &e) {
        return e.outcome();
    }
    return Outcome::success();
}

Outcome write(const QString &code, const QString &stored)
{
    try {
        QSqlQuery q = Db::execSql(QStringLiteral("UPDATE bm_sp SET TP = ? WHERE BM = ?"),
                                  {stored.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(stored), code});
        // No row changed means there is no product of that code, for example one not yet saved, so
        // the failure says so.
        if (q.numRowsAffected() < 1)
            return Outcome::failure(writeFailed, QStringLiteral("没有编码为 %1 的商品。").arg(code));
    } catch (const DbError &e) {
        return e.outcome(writeFailed);
    }
    return Outcome::success();
}

} // namespace ProductPicture
