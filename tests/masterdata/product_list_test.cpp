/*
 * Checks how the product grid proposes codes, fills new rows and guards codes that documents
 * already use. ProductList::proposeCode is tested on its own. The other tests log in as 000,
 * rebuild the categories and products, and open a RecordSet from ProductList::spec, which takes a
 * Selection holding the chosen category and its points rule. Rows are then driven through
 * insertRow, editValue, setValue and save, while ProductRules supplies the delete check, row
 * pasting and the clearing of unused products. A refused save keeps the rows in the set and leaves
 * the table as it was.
 */
#include "masterdata/product_list.h"
#include "masterdata/product_rules.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "support/temp_home.h"

#include <memory>

namespace {

struct ProposalCase
{
    const char *category;
    // A QVariant so that a category with no products can be given as a null value.
    QVariant last;
    const char *expected;
};

} // namespace

TEST(ProductCodeProposal, FollowsTheCategoryAndTheLastRow)
{
    // When the last code starts with the category, only the serial after it is incremented, at its
    // own width: 010009 has serial 0009, which becomes 0010, giving 010010. A code outside the
    // category is incremented as a whole. A serial or code that is not wholly digits gives no
    // proposal, and so does an empty last code.
    const ProposalCase cases[] = {
        {"01", QString("010009"), "010010"},  // serial within the category
        {"01", QString("010099"), "010100"},
        {"07", QVariant(), "070001"},         // an empty category
        {"01", QString("0199"), "0100"},      // two-digit serials: the carry is lost
        {"01", QString("01"), "01"},          // the category code itself: the save reports it
        {"01", QString("01AB"), ""},          // a serial that is not a number
        {"02", QString("0199"), "0200"},      // not of the category: the plain increment
        {"02", QString("9999"), "0000"},
        {"02", QString("A12"), ""},
        {"02", QString(""), ""},
    };
    for (const ProposalCase &c : cases)
        EXPECT_EQ(ProductList::proposeCode(c.category, c.last), QString(c.expected))
            << c.category << " after " << c.last.toString().toStdString();
}

class ProductListTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs("000");
        Db::execSql("DELETE FROM bm_sp");
        Db::execSql("DELETE FROM bm_splb");
        // The code 0_ holds the LIKE wildcard character _, which the prefix test relies on.
        for (const char *c : {"01", "011", "02", "07", "0_"})
            Db::execSql("INSERT INTO bm_splb (BM, MC, JFGZ) VALUES (?, ?, '5')", {QString(c), QString(c)});
        // Category 01 gets points rule 10 while the others keep 5, so a new row showing 10 proves
        // it took the rule of its own category.
        Db::execSql("UPDATE bm_splb SET JFGZ = '10' WHERE BM = '01'");
    }
    void addProduct(const QString &code, const QVariant &category, double stock = 0)
    {
        // The fixed values (LSJ 100, TDZ and TJF 0, SLHS 1, JFGZ 3) differ from a new row's
        // defaults, so the paste test can tell copied values from fresh ones. KCJE is ten times
        // the stock, and CBJJ is 10 only when there is stock.
        Db::execSql("INSERT INTO bm_sp (BM, MC, LB, KCSL, KCJE, CBJJ, LSJ, TDZ, TJF, SLHS, JFGZ) "
                    "VALUES (?, ?, ?, ?, ?, ?, 100, 0, 0, 1, '3')",
                    {code, QString::fromUtf8("商品") + code, category, stock, stock * 10, stock ? 10.0 : 0.0});
    }
    std::unique_ptr<RecordSet> open(const QString &category)
    {
        auto selection = std::make_shared<ProductList::Selection>();
        selection->category = category;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
        // work only in functions returning void.
        EXPECT_TRUE(ProductList::pointsRuleOf(category, &selection->pointsRule));
        auto set = std::make_unique<RecordSet>(ProductList::spec(selection));
        EXPECT_TRUE(set->load().ok);
        return set;
    }
    QVariant stored(const QString &code, const QString &field)
    {
        // The field name cannot be a bind value, so it is formatted into the text. A missing row
        // gives an invalid QVariant, which the isValid checks rely on.
        return Db::scalarSql(QString("SELECT %1 FROM bm_sp WHERE BM = ?").arg(field), {code});
    }
};

TEST_F(ProductListTest, NewRowTakesTheProposalAndStartsAtZero)
{
    for (int i = 1; i <= 9; ++i)
        addProduct(QString("01000%1").arg(i), "01");
    addProduct("020001", "02");
    auto set = open("01");
    // Only the nine rows of category 01 are loaded, so the last is 010009 and 020001 plays no
    // part.
    ASSERT_EQ(set->rowCount(), 9);
    const int row = set->insertRow();
    EXPECT_EQ(set->value(row, "BM").toString(), "010010");
    EXPECT_EQ(set->value(row, "LB").toString(), "01");
    // 10 comes from category 01's points rule, not from the 5 of the other categories.
    EXPECT_EQ(set->value(row, "JFGZ").toString(), "10");
    EXPECT_EQ(set->value(row, "TDZ"), QVariant(true));
    EXPECT_EQ(set->value(row, "TJF"), QVariant(true));
    EXPECT_EQ(set->value(row, "SLHS"), QVariant(false));
    set->setValue(row, "MC", QString::fromUtf8("婚纱照"));
    ASSERT_TRUE(set->save().ok);
    // Stock columns are 0, not empty: a later relative update must find a number.
    for (const char *f : {"MJ", "KCSL", "KCJE", "CBJJ"}) {
        EXPECT_FALSE(stored("010010", f).isNull()) << f;
        EXPECT_DOUBLE_EQ(stored("010010", f).toDouble(), 0) << f;
    }
    // JP is filled from the name on save: three characters give HSZ.
    EXPECT_EQ(stored("010010", "JP").toString(), "HSZ");

    auto empty = open("07");
    EXPECT_EQ(empty->value(empty->insertRow(), "BM").toString(), "070001");
}

TEST_F(ProductListTest, LostCarryIsReportedAsDuplicateAtSave)
{
    addProduct("0100", "01");
    addProduct("0199", "01");
    auto set = open("01");
    const int row = set->insertRow();
    // With 0199 last, the two-digit serial 99 wraps to 00, and the proposal 0100 collides with the
    // existing row.
    EXPECT_EQ(set->value(row, "BM").toString(), "0100");
    const Outcome saved = set->save();
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.message, QString::fromUtf8("编码存在重复无法保存，请删除重复后重试"));
    EXPECT_EQ(set->rowCount(), 3); // the row stays for correction
}

TEST_F(ProductListTest, TreeKeysSelectByCategoryPrefix)
{
    addProduct("A", "01");
    addProduct("B", "011");
    addProduct("C", "02");
    addProduct("D", "0_");
    addProduct("E", "0X"); // would match "0_" as a LIKE pattern
    // A null value typed as a string, so LB is bound as NULL.
    addProduct("F", QVariant(QMetaType(QMetaType::QString)));
    struct Case { const char *key; QStringList codes; };
    // The % key lists every product that has a category, so F is left out, and 01 also takes 011
    // by prefix. 0_ matches only itself and not 0X, so the key is compared literally.
    const Case cases[] = {{"%", {"A", "B", "C", "D", "E"}}, {"01", {"A", "B"}}, {"0_", {"D"}}, {"07", {}}};
    for (const Case &c : cases) {
        auto set = open(c.key);
        QStringList codes;
        for (int r = 0; r < set->rowCount(); ++r)
            codes << set->value(r, "BM").toString();
        EXPECT_EQ(codes, c.codes) << c.key;
    }
}

TEST_F(ProductListTest, UsedProductKeepsItsRowAndCode)
{
    struct Case { const char *table; const char *column; const char *kind; };
    const Case cases[] = {
        {"rkd_mx", "SPBM", "入库单"}, {"thd_mx", "SPBM", "采购退货单"}, {"xsd_mx", "SPBM", "销售单"},
        {"xtd_mx", "SPBM", "销售退货单"}, {"pdd_mx", "SPBM", "盘点单"}, {"bm_tx", "BM", "套系"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Db::execSql("DELETE FROM bm_sp");
        addProduct("P1", "01");
        addProduct("P2", "01");
        auto set = open("01");
        // Booked after the window read the rows: the save's own check stops it.
        set->removeRow(0);
        set->setValue(0, "BM", QString("P9")); // a code change made without the typed-code check
        Db::execSql(QString("INSERT INTO %1 (%2) VALUES ('P1')").arg(c.table, c.column));
        Outcome saved = set->save();
        EXPECT_FALSE(saved.ok);
        EXPECT_EQ(saved.message, QString::fromUtf8("当前商品在%1使用过，无法删除！").arg(QString::fromUtf8(c.kind)));
        EXPECT_TRUE(stored("P1", "BM").isValid());
        EXPECT_TRUE(stored("P2", "BM").isValid()); // the whole save was undone

        // Now P2 is booked as well. In a freshly loaded set, row 1 is P2, and editValue refuses to
        // change its code, naming the document kind in the message.
        Db::execSql(QString("INSERT INTO %1 (%2) VALUES ('P2')").arg(c.table, c.column));
        auto fresh = open("01");
        const EditVerdict recoded = fresh->editValue(1, fresh->fieldIndex("BM"), QString("P8"));
        EXPECT_FALSE(recoded);
        EXPECT_EQ(recoded.message, QString::fromUtf8("当前商品在%1使用过，无法修改编码！").arg(QString::fromUtf8(c.kind)));
        EXPECT_EQ(fresh->value(1, "BM").toString(), "P2");
        // Emptying the referencing table keeps one case's booking from reaching the next.
        Db::execSql(QString("DELETE FROM %1").arg(c.table));
    }
}

TEST_F(ProductListTest, TheFirstKindFoundIsNamed)
{
    addProduct("P1", "01");
    Db::execSql("INSERT INTO pdd_mx (SPBM) VALUES ('P1')");
    Db::execSql("INSERT INTO xsd_mx (SPBM) VALUES ('P1')");
    // xsd_mx is named although pdd_mx holds the code too, so xsd_mx is checked first. P2 has no
    // row and no bookings, so its delete check passes.
    EXPECT_EQ(ProductRules::checkDelete("P1").message, QString::fromUtf8("当前商品在销售单使用过，无法删除！"));
    EXPECT_TRUE(ProductRules::checkDelete("P2").ok);
}

TEST_F(ProductListTest, TypedCodeOfUnusedProductIsCheckedForDuplicates)
{
    addProduct("P1", "01");
    addProduct("P2", "01");
    auto set = open("01");
    const int bm = set->fieldIndex("BM");
    const EditVerdict taken = set->editValue(0, bm, QString("P2"));
    EXPECT_FALSE(taken);
    EXPECT_EQ(taken.message, QString::fromUtf8("您输入的编码已存在，请更改编码!"));
    // The duplicate message comes with its own caption.
    EXPECT_EQ(taken.caption, QString::fromUtf8("提示："));
    EXPECT_FALSE(set->editValue(0, bm, QString("")));
    EXPECT_EQ(set->value(0, "BM").toString(), "P1");
    // An unused, unique code is accepted and reaches the table on save.
    EXPECT_TRUE(set->editValue(0, bm, QString("P3")));
    ASSERT_TRUE(set->save().ok);
    EXPECT_TRUE(stored("P3", "BM").isValid());
}

TEST_F(ProductListTest, PasteKeepsTheProposedCodeAndNeverCopiesStock)
{
    addProduct("010001", "01", 5);
    Db::execSql("UPDATE bm_sp SET SJ3 = 77, TP = 'x.jpg' WHERE BM = '010001'");
    auto set = open("01");
    const int row = set->insertRow();
    // pasteRow copies the stored product 010001 into the new row but keeps the proposed code
    // 010002. The prices, SJ3, the flags, the product's own points rule 3 (not category 01's 10)
    // and the name all come over.
    ASSERT_TRUE(ProductRules::pasteRow(*set, row, "010001"));
    EXPECT_EQ(set->value(row, "BM").toString(), "010002");
    EXPECT_DOUBLE_EQ(set->value(row, "LSJ").toDouble(), 100);
    EXPECT_DOUBLE_EQ(set->value(row, "SJ3").toDouble(), 77);
    EXPECT_EQ(set->value(row, "TDZ"), QVariant(false));
    EXPECT_EQ(set->value(row, "SLHS"), QVariant(true));
    EXPECT_EQ(set->value(row, "JFGZ").toString(), "3");
    EXPECT_EQ(set->value(row, "MC").toString(), QString::fromUtf8("商品010001"));
    ASSERT_TRUE(set->save().ok);
    // The source has stock 5, stock value 50 and cost 10, yet the pasted row stores 0 for all
    // three.
    for (const char *f : {"KCSL", "KCJE", "CBJJ"})
        EXPECT_DOUBLE_EQ(stored("010002", f).toDouble(), 0) << f;
    // A code with no stored product makes pasteRow return false.
    EXPECT_FALSE(ProductRules::pasteRow(*set, row, "gone"));
}

TEST_F(ProductListTest, ClearingKeepsUsedProductsAndNeedsTheRight)
{
    addProduct("P1", "01");
    addProduct("P2", "01");
    addProduct("P3", QVariant(QMetaType(QMetaType::QString)));
    // Only P2 is referenced, by a bm_tx row, so it is the product expected to survive.
    Db::execSql("INSERT INTO bm_tx (BM, LB) VALUES ('P2', 'T1')");

    addEmployee("001", "clerk");
    loginAs("001");
    int kept = -1;
    // The clerk has no right yet, so the call is refused and all three products remain.
    Outcome refused = ProductRules::clearUnused(&kept);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, QString::fromUtf8("您没有权操作，请联系管理员！"));
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM bm_sp").toInt(), 3);

    // Setting the employee's qxqt gives the second attempt the right to clear.
    Db::execSql("UPDATE bm_yg SET qxqt = '13' WHERE BM = '001'");
    Outcome cleared = ProductRules::clearUnused(&kept);
    ASSERT_TRUE(cleared.ok) << cleared.text().toStdString();
    // kept counts the used products left behind (1 here), and the message repeats that count. P1
    // and the uncategorised P3 are deleted.
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(cleared.message.contains("1"));
    EXPECT_EQ(Db::scalarSql("SELECT BM FROM bm_sp").toString(), "P2");
}
