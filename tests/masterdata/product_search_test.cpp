#include "masterdata/product_search.h"

#include "core/db/database.h"
#include "core/db/query_result.h"
#include "support/temp_home.h"

namespace {

class ProductSearchTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Db::execSql("DELETE FROM bm_sp");
        struct Product
        {
            const char *bm, *jp, *txm;
        };
        const Product products[] = {
            {"0001", "MGHS", "6934500000011"}, {"0002", "HSLF", "6934500000028"}, {"0003", "MGZ", nullptr},
            {"0123", "ZZZ", nullptr},          {"A1", "X%Y", nullptr},            {"A2", "XAY", nullptr},
            {"A3", "Q_R", nullptr},            {"A4", "QAR", nullptr},            {"A5", "K\\L", nullptr},
            {"A6", "KXL", nullptr},
        };
        for (const Product &p : products)
            Db::execSql("INSERT INTO bm_sp (BM, MC, JP, TXM, LB) VALUES (?, ?, ?, ?, '01')",
                        {QString(p.bm), QString(p.bm), QString(p.jp), p.txm ? QVariant(QString(p.txm)) : QVariant()});
    }
};

TEST_F(ProductSearchTest, MatchesPinyinAndBarCodeFragmentsAndTheWholeCodeLiterally)
{
    struct Case
    {
        QString typed;
        int limit;
        int total;
        QStringList codes;
    };
    const Case cases[] = {
        {"HSL", 10, 1, {"0002"}},             // pinyin fragment, one product
        {"mgh", 10, 1, {"0001"}},             // letters regardless of case
        {"0000011", 10, 1, {"0001"}},         // bar code fragment
        {"6934500000028", 10, 1, {"0002"}},   // a whole scanned bar code
        {"0123", 10, 1, {"0123"}},            // the code itself
        {"012", 10, 0, {}},                   // part of a code is no match
        {"a1", 10, 1, {"A1"}},                // the code regardless of case
        {"X%Y", 10, 1, {"A1"}},               // "%" is a plain character…
        {"%", 10, 1, {"A1"}},
        {"Q_R", 10, 1, {"A3"}},               // …and so is "_"…
        {"_", 10, 1, {"A3"}},
        {"K\\L", 10, 1, {"A5"}},              // …and the escape character
        {"MG", 1, 2, {"0001"}},               // every match counted, the first ones listed
        {"693450", 10, 2, {"0001", "0002"}},
        {"", 10, 0, {}},
    };
    for (const Case &c : cases) {
        const std::string label = c.typed.toStdString();
        ProductSearch::Matches found;
        ASSERT_TRUE(ProductSearch::find(c.typed, c.limit, &found)) << label;
        EXPECT_EQ(found.total, c.total) << label;
        EXPECT_EQ(found.codes, c.codes) << label;

        // The short list shows exactly the products counted, in code order.
        const QueryText list = ProductSearch::listQuery(c.typed);
        QueryResult rows(list.sql, list.binds);
        ASSERT_TRUE(rows.load()) << label;
        ASSERT_EQ(rows.rowCount(), c.total) << label;
        for (int r = 0; r < std::min<int>(c.limit, rows.rowCount()); ++r)
            EXPECT_EQ(rows.value(r, "BM").toString(), c.codes.value(r)) << label;
        // Every column the list shows is in its rows.
        for (const GridColumn &column : ProductSearch::listColumns())
            EXPECT_GE(rows.fieldIndex(column.field), 0) << column.field.toStdString();
    }
}

} // namespace
