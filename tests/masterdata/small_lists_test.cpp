// Hotels and halls, points goods and suppliers: plain grids whose new rows
// must hold values the rest of the program relies on.
#include "masterdata/hotel_list.h"
#include "masterdata/points_goods.h"
#include "masterdata/supplier_list.h"

#include "core/db/database.h"
#include "core/db/query_result.h"
#include "core/db/record_set.h"
#include "support/temp_home.h"

namespace {

using SmallListsTest = TempHome;

// Runs a query text with its binds and returns BM in result order; a failed load is reported
// without stopping the test.
QStringList codesOf(const QueryText &q)
{
    QueryResult r(q.sql, q.binds);
    EXPECT_TRUE(r.load().ok);
    QStringList codes;
    for (int row = 0; row < r.rowCount(); ++row)
        codes << r.value(row, "BM").toString();
    return codes;
}

TEST_F(SmallListsTest, HotelAddedInTheWindowIsAnExpenseItemOnly)
{
    // An existing bm_xm row with SZ 0 serves as the contrast to the hotel saved below.
    Db::execSql("INSERT INTO bm_xm (BM, MC, SZ) VALUES ('S1', ?, 0)", {QString::fromUtf8("场地租金收入")});
    RecordSet hotels(HotelList::spec());
    ASSERT_TRUE(hotels.load().ok);
    const int row = hotels.insertRow();
    hotels.setValue(row, "BM", "H1");
    hotels.setValue(row, "MC", QString::fromUtf8("金陵饭店宴会厅"));
    ASSERT_TRUE(hotels.save().ok);

    // The saved hotel is listed only by itemsQuery(true), and the SZ 0 row only by
    // itemsQuery(false).
    EXPECT_EQ(codesOf(HotelList::itemsQuery(true)), QStringList{"H1"});
    EXPECT_EQ(codesOf(HotelList::itemsQuery(false)), QStringList{"S1"});
}

// Stock and supplier totals move by relative updates; an empty value would
// swallow every one of them.
TEST_F(SmallListsTest, NewRowsStartAtZeroWhereDocumentsBook)
{
    struct Case
    {
        const char *what;
        GridSpec spec;
        const char *update; // a document's relative booking on row "N1"
        const char *field;
        double expected;
    };
    const Case cases[] = {
        {"points goods stock", PointsGoods::spec(), "UPDATE bm_jfsp SET KCSL = KCSL - 2 WHERE BM = 'N1'", "KCSL", -2},
        {"supplier total", SupplierList::spec(), "UPDATE bm_ghs SET LJJE = LJJE + 500 WHERE BM = 'N1'", "LJJE", 500},
        {"supplier debt", SupplierList::spec(), "UPDATE bm_ghs SET ZHQK = ZHQK + 80 WHERE BM = 'N1'", "ZHQK", 80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordSet set(c.spec);
        ASSERT_TRUE(set.load().ok);
        const int row = set.insertRow();
        // The new row gets only a code; every other column keeps the spec's defaults through the
        // save.
        set.setValue(row, "BM", "N1");
        ASSERT_TRUE(set.save().ok);
        Db::execSql(QString::fromLatin1(c.update));
        // The expected value equals the update's delta, which holds only if the column started at
        // 0.
        EXPECT_DOUBLE_EQ(Db::scalarSql(QStringLiteral("SELECT %1 FROM %2 WHERE BM = 'N1'").arg(c.field, c.spec.table))
                             .toDouble(),
                         c.expected);
        EXPECT_FALSE(Db::scalarSql(QStringLiteral("SELECT %1 FROM %2 WHERE BM = 'N1'").arg(c.field, c.spec.table))
                         .isNull());
        // Removes N1 so that a later case on the same table can insert it again.
        Db::execSql(QStringLiteral("DELETE FROM %1 WHERE BM = 'N1'").arg(c.spec.table));
    }
}

TEST_F(SmallListsTest, SupplierCountIsOfStoredSuppliers)
{
    int count = -1;
    ASSERT_TRUE(SupplierList::storedCount(&count).ok);
    // Before any edit, the count is 1, from the supplier row already in the table.
    EXPECT_EQ(count, 1); // the delivered 通用供货商

    RecordSet set(SupplierList::spec());
    ASSERT_TRUE(set.load().ok);
    set.setValue(set.insertRow(), "BM", "002");
    // An inserted but unsaved row leaves the count unchanged; only the save raises it from 1 to 2.
    ASSERT_TRUE(SupplierList::storedCount(&count).ok);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(set.save().ok);
    ASSERT_TRUE(SupplierList::storedCount(&count).ok);
    EXPECT_EQ(count, 2);
}

} // namespace

// A points good below 0 would raise the points of the member redeeming it.
TEST_F(SmallListsTest, PointsGoodsRefuseNegativePoints)
{
    const GridSpec spec = PointsGoods::spec();
    const auto jf = std::find_if(spec.columns.begin(), spec.columns.end(),
                                 [](const GridColumn &c) { return c.field == QLatin1String("JF"); });
    ASSERT_NE(jf, spec.columns.end());
    ASSERT_TRUE(jf->validator);
    // The JF validator returns a message for any value below 0, down to -0.01, and an empty text
    // for 0, positive values and a null value.
    EXPECT_EQ(jf->validator(-1), QString::fromUtf8("所需积分不能小于0！"));
    EXPECT_EQ(jf->validator(-0.01), QString::fromUtf8("所需积分不能小于0！"));
    EXPECT_TRUE(jf->validator(0).isEmpty()); // a free gift is allowed
    EXPECT_TRUE(jf->validator(150).isEmpty());
    EXPECT_TRUE(jf->validator(QVariant()).isEmpty());
}
