/*
 * Tests a Document with only a header table, set up by a DocumentSpec with a number type, a
 * default for new documents and a delete check. The test creates, edits and saves a document, then
 * reloads it into a second copy. It then runs steps that fail or succeed around a save. Finally it
 * checks that the second copy, now out of date, can neither save nor delete.
 */
#include "core/db/database.h"
#include "core/db/document.h"
#include "support/temp_home.h"

// A document without lines, described only by its tables and a default.
class HeaderOnlyDocumentTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs(QStringLiteral("000"));
        DocumentSpec s;
        s.numberType = QStringLiteral("CZD");
        s.headerTable = QStringLiteral("czd_zb");
        // Sets SH to F on each new document; the test expects this not to count as an edit.
        s.newDefaults = [](Document &d) { d.setHeader(QStringLiteral("SH"), QStringLiteral("F")); };
        // Judges the stored row, not the edited header, so a row audited in the table refuses
        // removal.
        s.canDelete = [](const Document &, const QVariantMap &stored) {
            return stored.value(QStringLiteral("SH")).toString() == QLatin1String("T")
                       ? Outcome::failure(QStringLiteral("audited"))
                       : Outcome::success();
        };
        doc = std::make_unique<Document>(s);
    }
    std::unique_ptr<Document> doc;
};

TEST_F(HeaderOnlyDocumentTest, NewSaveLoadStepAndDelete)
{
    ASSERT_TRUE(doc->newDocument());
    EXPECT_TRUE(doc->isNew());
    EXPECT_FALSE(doc->isUnsaved()); // defaults are not edits
    EXPECT_EQ(doc->lines(), nullptr);
    doc->setHeader("JE", 100.456);
    // 100.456 comes back as 100.46, so JE is held to two decimals.
    EXPECT_DOUBLE_EQ(doc->headerNumber("JE"), 100.46);
    EXPECT_TRUE(doc->isUnsaved());
    ASSERT_TRUE(doc->save());
    const QString number = doc->number();
    EXPECT_FALSE(doc->isNew());
    EXPECT_FALSE(doc->isUnsaved());

    Document other(doc->spec());
    ASSERT_TRUE(other.load(number));
    EXPECT_DOUBLE_EQ(other.headerNumber("JE"), 100.46);

    // A step's effects and its save stand or fall together.
    doc->setHeader("BZ", "kept");
    const Outcome failed = doc->runStep([](Document &, const QVariantMap &) { return Outcome::failure("no"); });
    EXPECT_FALSE(failed);
    EXPECT_TRUE(Db::scalarSql("SELECT BZ FROM czd_zb WHERE ID = ?", {number}).isNull());
    EXPECT_TRUE(doc->isUnsaved());
    ASSERT_TRUE(doc->runStep([](Document &d, const QVariantMap &stored) {
        EXPECT_EQ(stored.value("BZ").toString(), "kept"); // the step sees the saved document
        // The step writes SH straight to the table; afterwards the document reads T, so it takes
        // up the stored row after the step.
        Db::execSql("UPDATE czd_zb SET SH = 'T' WHERE ID = ?", {d.number()});
        return Outcome::success();
    }));
    EXPECT_EQ(doc->headerText("SH"), "T");
    EXPECT_EQ(doc->remove().message, "audited");

    // The other window's copy is stale now: its save and delete write nothing.
    other.setHeader("BZ", "other");
    // Loaded before the first document's later save, this copy no longer matches the stored row.
    EXPECT_EQ(other.save().message, QString::fromUtf8("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(other.remove().message, QString::fromUtf8("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(Db::scalarSql("SELECT BZ FROM czd_zb WHERE ID = ?", {number}).toString(), "kept");
}
