/*
 * Reads, checks and writes the company settings row in bm_gsxx, looks up supplier and customer
 * names by code, and picks the background picture. The throwing load() and name lookups have
 * Outcome wrappers that catch DbError. save() validates the points rule, the pick-up days and the
 * discount, then updates the existing rows or inserts one inside a transaction. Empty boxes are
 * written as empty text, and an empty discount as NULL.
 */
#include "system/company_info.h"

#include "core/db/database.h"
#include "core/home.h"
#include "core/session.h"

#include <QDir>
#include <QSqlError>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <cmath>

namespace Company {
namespace {

// An empty box is stored as an empty text, not as NULL: the row holds what the user saw.
QString boxText(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

QString columnText(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

std::optional<QString> nameByCode(const QString &table, const QString &code)
{
    // Table names come from this file only; the code is bound.
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT MC FROM %1 WHERE BM = ?").arg(table), {code});
    // When no row has the code, the result is nullopt; a row with a NULL name gives an empty text.
    if (!q.next())
        return std::nullopt;
    return boxText(columnText(q.value(0)));
}

} // namespace

QString savedMessage() { return QStringLiteral("保存成功！    "); }
QString unknownCodeMessage() { return QStringLiteral("您所输入的编码不存在！"); }
QString pointsRuleMessage() { return QStringLiteral("“消费多少元积一分”请输入0至10000之间的整数！"); }
QString discountMessage() { return QStringLiteral("“全场打折”请输入数字！"); }
QString pickUpDaysMessage() { return QStringLiteral("“取相天数”请输入0至9999之间的整数！"); }
QString failedMessage() { return QStringLiteral("保存失败！"); }

std::optional<CompanyInfo> load()
{
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT GSMC, DH, DZ, MR_GHS, MR_GHSMC, MR_KH, MR_KHMC, LOG, BF, XJF, "
                                         "QXTS, QXSJ, TZK FROM bm_gsxx LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    CompanyInfo c;
    // The order must follow the SELECT's first twelve columns; TZK, the thirteenth, is read on its
    // own.
    QString *texts[] = {&c.GSMC, &c.DH, &c.DZ, &c.MR_GHS, &c.MR_GHSMC, &c.MR_KH,
                        &c.MR_KHMC, &c.LOG, &c.BF,  &c.XJF,    &c.QXTS,   &c.QXSJ};
    for (int i = 0; i < 12; ++i)
        *texts[i] = columnText(q.value(i));
    const QVariant tzk = q.value(12);
    // A NULL discount reads as 1, and every value gets two decimals: 0.9 becomes "0.90" and NULL
    // becomes "1.00".
    c.TZK = QString::number(tzk.isNull() ? 1.0 : tzk.toDouble(), 'f', 2);
    return c;
}

std::optional<QString> checkPointsRule(const QString &text)
{
    // At most nine digits keeps toInt() within int before the 10000 limit; an empty text, "10001"
    // or "1.5" all give the message.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch() || t.toInt() > 10000)
        return pointsRuleMessage();
    return std::nullopt;
}

std::optional<QString> checkPickUpDays(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString t = text.trimmed();
    // Unlike the points rule, an empty text passes; four digits cap the value at 9999, so "10000"
    // is refused.
    if (t.isEmpty())
        return std::nullopt;
    if (!digits.match(t).hasMatch())
        return pickUpDaysMessage();
    return std::nullopt;
}

std::optional<QString> checkDiscount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Any finite, non-negative number passes, such as "0.85" or "2"; "-0.1" is refused.
    if (!ok || !std::isfinite(v) || v < 0)
        return discountMessage();
    return std::nullopt;
}

Outcome save(const CompanyInfo &c, QString *badField)
{
    const auto refuse = [&](const QString &message, const char *field) {
        if (badField)
            *badField = QString::fromLatin1(field);
        return Outcome::failure(message);
    };
    // The checks run in this order; the first failure names its field in badField, when one is
    // given, and nothing is written.
    if (auto m = checkPointsRule(c.XJF))
        return refuse(*m, "XJF");
    if (auto m = checkPickUpDays(c.QXTS))
        return refuse(*m, "QXTS");
    if (auto m = checkDiscount(c.TZK))
        return refuse(*m, "TZK");

    const QString tzkText = c.TZK.trimmed();
    // An empty discount is stored as a NULL double, which load() reads back as 1.00.
    const QVariant tzk = tzkText.isEmpty() ? QVariant(QMetaType::fromType<double>()) : QVariant(tzkText.toDouble());
    // Leading zeros are dropped, so "007" is stored as "7"; XJF is normalised the same way.
    const QString qxts = c.QXTS.trimmed().isEmpty() ? QStringLiteral("") : QString::number(c.QXTS.trimmed().toInt());
    // The order matches the column lists of both the UPDATE and the INSERT below, where DZ comes
    // before DH.
    const QVariantList values = {boxText(c.GSMC), boxText(c.DZ),      boxText(c.DH),     boxText(c.MR_GHS),
                                 boxText(c.MR_GHSMC), boxText(c.MR_KH), boxText(c.MR_KHMC), qxts,
                                 boxText(c.QXSJ), boxText(c.LOG),     boxText(c.BF),
                                 QString::number(c.XJF.trimmed().toInt()), tzk};
    try {
        Transaction tx;
        const bool hasRow = Db::execSql(QStringLiteral("SELECT 1 FROM bm_gsxx LIMIT 1")).next();
        if (hasRow)
            // The table holds the one company row; every row gets the values so that
            // no reader can ever meet a stale one.
            Db::execSql(QStringLiteral("UPDATE bm_gsxx SET GSMC = ?, DZ = ?, DH = ?, MR_GHS = ?, MR_GHSMC = ?, MR_KH = ?, "
                                   "MR_KHMC = ?, QXTS = ?, QXSJ = ?, LOG = ?, BF = ?, XJF = ?, TZK = ?"),
                    values);
        else
            Db::execSql(QStringLiteral("INSERT INTO bm_gsxx (GSMC, DZ, DH, MR_GHS, MR_GHSMC, MR_KH, MR_KHMC, QXTS, QXSJ, "
                                   "LOG, BF, XJF, TZK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
        QString error;
        if (!tx.commit(&error))
            return Outcome::failure(failedMessage(), error);
    } catch (const DbError &e) {
        return e.outcome(failedMessage());
    }
    return Outcome::success(savedMessage());
}

std::optional<QString> supplierName(const QString &code) { return nameByCode(QStringLiteral("bm_ghs"), code); }
std::optional<QString> customerName(const QString &code) { return nameByCode(QStringLiteral("bm_kh"), code); }

Outcome load(std::optional<CompanyInfo> *info)
{
    // Cleared first, so a DbError leaves no earlier value behind.
    info->reset();
    try {
        *info = load();
    } catch (const DbError &e) {
        return e.outcome();
    }
    return Outcome::success();
}

Outcome partyName(const QString &code, bool supplier, std::optional<QString> *name)
{
    name->reset();
    try {
        *name = supplier ? supplierName(code) : customerName(code);
    } catch (const DbError &e) {
        return e.outcome();
    }
    return Outcome::success();
}

QString backupFolder(const QString &chosen)
{
    // Adds '/' unless the path is empty or already ends in either separator: "D:/bak" becomes
    // "D:/bak/".
    if (chosen.isEmpty() || chosen.endsWith(QLatin1Char('/')) || chosen.endsWith(QLatin1Char('\\')))
        return chosen;
    return chosen + QLatin1Char('/');
}

BackgroundChoice chooseBackground()
{
    QString log;
    try {
        if (auto c = load())
            log = c->LOG;
    } catch (const DbError &) {
        // An unreadable company row shows the delivered picture, like a bad file name.
    }
    return chooseBackground(log);
}

BackgroundChoice chooseBackground(const QString &log)
{
    const QString name = QDir::fromNativeSeparators(log.trimmed());
    if (!name.isEmpty()) {
        // A relative name is taken under App::home(); the file must exist and be readable as an
        // image.
        const QString file = QFileInfo(name).isAbsolute() ? name : App::home().path(name);
        if (QFileInfo(file).isFile() && QImageReader(file).canRead())
            return {file, {}};
    }
    // Falls back to image.jpg in the home folder with the message, also when no name is set.
    return {App::home().path(QStringLiteral("image.jpg")), QStringLiteral("背景图片路径不正确  ")};
}

} // namespace Company
