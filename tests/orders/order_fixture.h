/*
 * Test fixture for the order tests. After the base setup and a login as user 000, it writes fixed
 * store settings, three products and two members, then creates an OrderDocument that reads those
 * settings. The helpers read back either the document's in-memory lines or the rows saved in
 * xsd_zb, bm_kh and bm_sp, so a test can compare what the logic holds with what it wrote.
 * savedOrder builds and saves an order through the document itself. snapshot turns the tables a
 * booking touches into one string, so a test can show that a refused step wrote nothing.
 */
#pragma once
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "orders/order_document.h"
#include "support/temp_home.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <memory>

// A store with a few products and members, logged in as the administrator
// (every right), and an order logic object.
class OrderFixture : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs(QStringLiteral("000"));
        Db::execSql("UPDATE bm_gsxx SET XJF = '100', TZK = NULL, QXTS = '7', QXSJ = '10:00', MR_KH = '999', "
                    "MR_KHMC = ?",
                    {QString::fromUtf8("散客")});
        // code, name, jp, bar code, lsj, sj2, cost, stock, stock value, slhs, TDZ, TJF, JFGZ, area
        product("P1", "婚纱", "HS", "6901234567890", 99.99, 80, 30, 10, 300, 1, QVariant(), 1, "50", 2);
        product("P2", "花车", "HC", "", 500, 450, 100, 5, 500, 1, 0, 0, "", 0);
        product("88", "相册", "XC", "", 88, 70, 10, 1, 10, 0, 1, 1, "abc", 0);
        member("K1", "张三", "13800001234", 0.9, 300, "");
        member("K2", "李四", "13900005678", 0, 0, QString::fromUtf8("售价二"));
        // The document is created after the bm_gsxx update and the inserts, so readStoreSettings
        // runs against the values written above.
        order = std::make_unique<OrderDocument>();
        order->readStoreSettings();
    }

    // Inserts one bm_sp row with LB fixed at '01' and CBJJ at 0. tdz and tjf are QVariant so that
    // a caller can pass QVariant() for NULL, as P1 does for TDZ.
    void product(const char *bm, const char *mc, const char *jp, const char *txm, double lsj, double sj2, double jj,
                 double kcsl, double kcje, int slhs, QVariant tdz, QVariant tjf, const char *jfgz, double mj)
    {
        Db::execSql("INSERT INTO bm_sp (BM, MC, JP, LB, TXM, LSJ, SJ2, JJ, CBJJ, KCSL, KCJE, SLHS, TDZ, TJF, JFGZ, MJ) "
                    "VALUES (?, ?, ?, '01', ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)",
                    {bm, QString::fromUtf8(mc), jp, txm, lsj, sj2, jj, kcsl, kcje, slhs, tdz, tjf, jfgz, mj});
    }
    // Every running total (ZHQK, LJXF, ZJF, DXJF, SYJF, TSJ) starts at 0, so any later value in
    // these columns is what the order logic booked.
    void member(const char *bm, const char *mc, const char *dh, double zk, double zhye, const QString &jg)
    {
        Db::execSql("INSERT INTO bm_kh (BM, MC, DH, ZK, ZHYE, ZHQK, LJXF, ZJF, DXJF, SYJF, JG, TSJ) "
                    "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, 0)",
                    {bm, QString::fromUtf8(mc), dh, zk, zhye, jg});
    }

    double line(int row, const char *field) const
    {
        return order->lines()->value(row, order->lines()->fieldIndex(QString::fromLatin1(field))).toDouble();
    }
    QVariant stored(const char *table, const char *field, const QString &key, const char *keyField = "BM") const
    {
        // The table, field and key column are spliced into the SQL text by arg(), and only the key
        // is bound, so callers pass fixed literal names.
        return Db::scalarSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                 .arg(QLatin1String(field), QLatin1String(table), QLatin1String(keyField)),
                             {key});
    }
    double memberValue(const char *field, const QString &code = QStringLiteral("K1")) const
    {
        return stored("bm_kh", field, code).toDouble();
    }
    // These read the saved xsd_zb row whose ID is the document number, so they show what a step
    // wrote rather than the document's unsaved header.
    double orderValue(const char *field) const { return stored("xsd_zb", field, order->number(), "ID").toDouble(); }
    QString orderFlag(const char *field) const { return stored("xsd_zb", field, order->number(), "ID").toString(); }

    // A saved order for K1 with the given products (one unit each).
    void savedOrder(const QStringList &codes, const QString &customer = QStringLiteral("K1"))
    {
        // An ASSERT in this void helper returns only from the helper; the calling test carries on,
        // but the failure is already recorded.
        ASSERT_TRUE(order->newOrder());
        ASSERT_TRUE(order->setCustomer(customer));
        for (const QString &c : codes)
            ASSERT_GE(order->placeProduct(c, -1), 0);
        const Outcome o = order->save();
        ASSERT_TRUE(o) << o.text().toStdString();
    }

    // Every table a booking may touch, as text, to prove a refusal changed nothing.
    QString snapshot() const
    {
        QString s;
        // Each table's rows are ordered by their first column and each value ends in '|', so the
        // same table contents give the same string.
        for (const char *t : {"xsd_zb", "xsd_mx", "bm_kh", "bm_sp", "GG_XZ"}) {
            QSqlQuery q = Db::execSql(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(t)));
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i)
                    s += r.value(i).toString() + QLatin1Char('|');
                s += QLatin1Char('\n');
            }
        }
        return s;
    }

    std::unique_ptr<OrderDocument> order;
};
