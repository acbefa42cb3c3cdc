/*
 * Drives the TBBHQTX window, created through the window catalog, in a temporary home whose clock
 * is fixed at 2024-05-20 09:00, whose XSD/HQTX setting is 3 and whose bm_kh holds four members
 * with different HQ values. Each test calls open() first. The QPointer field then follows the
 * window, so TearDown deletes it only if it still exists, and a test can see when a close
 * destroyed it. The tests cover which members are listed for a day count, the model's columns and
 * edit rules, the day box and its setting, the export right, and the save question on close.
 */
#include "support/temp_home.h"

#include "app/window_catalog.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/settings.h"
#include "reminders/ui/wedding_reminder_window.h"
#include "ui/row_model.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Turns a UTF-8 literal into a QString so the Chinese texts compare equal to what the window
// shows.
QString u(const char *text) { return QString::fromUtf8(text); }

// Today is 2024-05-20; [XSD] HQTX remembers 3 days.
class WeddingReminderWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // A fixed clock makes the day window exact: with 3 days, the 22nd falls inside it and the
        // 23rd does not.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        ASSERT_TRUE(App::settings().setValue("XSD", "HQTX", "3"));
        // 004 has no HQ, so no day count lists it; its code is still taken, which the close test
        // uses to force a duplicate.
        Db::execSql("INSERT INTO bm_kh (BM, MC, HQ, ZJF, ZHYE) VALUES ('001', ?, '2024-05-20', 10, 5), "
                    "('002', ?, '2024-05-22 19:00:00', 0, 0), ('003', ?, '2024-05-23', 0, 0), ('004', ?, NULL, 0, 0)",
                    {u("张三"), u("李四"), u("王五"), u("赵六")});
    }
    void TearDown() override
    {
        // data() is null once the window was deleted (after the No close), and deleting null does
        // nothing.
        delete window.data();
        TempHome::TearDown();
    }
    TBBHQTX *open()
    {
        const WindowKind *k = findWindowKind("TBBHQTX");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(k, nullptr);
        window = qobject_cast<TBBHQTX *>(k->create());
        EXPECT_TRUE(window);
        window->show();
        return window;
    }
    template <class W = QPushButton> W *child(const char *name) const { return window->findChild<W *>(name); }
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < window->records().rowCount(); ++r)
            out << window->records().value(r, "BM").toString();
        return out;
    }
    QString stored(const char *code, const char *field) const
    {
        // The field name is spliced into the SQL text, so callers pass only column names written
        // in the tests.
        return Db::scalarSql(QStringLiteral("SELECT %1 FROM bm_kh WHERE BM = ?").arg(field), {code}).toString();
    }

    QPointer<TBBHQTX> window;
};

TEST_F(WeddingReminderWindowTest, ListsTheComingWeddingsWithTheMemberListsColumnsAndRules)
{
    open();
    // Fatal mode stops the test at the first inconsistency the tester finds in the model's signals
    // or indexes.
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window->windowTitle(), u("婚期提醒"));
    // With 3 days from the 20th, 001 (the 20th) and 002 (the 22nd, evening) are listed, while 003
    // (the 23rd) is not.
    EXPECT_EQ(codes(), QStringList({"001", "002"}));
    const RowModel *model = window->model();
    QStringList fields;
    for (int c = 0; c < 5; ++c)
        fields << model->column(c).field;
    EXPECT_EQ(fields, QStringList({"BM", "MC", "HQ", "KH", "LJ"}));
    EXPECT_EQ(model->column(model->columnOf("DZ")).title, u("地址"));
    EXPECT_TRUE(window->view()->isColumnHidden(model->columnOf("JB")));
    EXPECT_FALSE(window->view()->isColumnHidden(model->columnOf("JG")));
    EXPECT_EQ(model->column(model->columnOf("JG")).pickList.size(), 6);
    // Balances change only through documents.
    for (const char *field : {"ZJF", "DXJF", "SYJF", "LJXF", "ZHYE", "ZHQK"})
        EXPECT_FALSE(model->flags(model->index(0, model->columnOf(field))) & Qt::ItemIsEditable) << field;

    // A typed code is checked as in the member list; a changed code resets the price tier.
    const QModelIndex code = model->index(1, model->columnOf("BM"));
    // 003 belongs to a member outside this list, so the typed code is refused and row 1 keeps 002.
    EXPECT_FALSE(window->model()->setData(code, "003"));
    EXPECT_EQ(window->records().value(1, "BM").toString(), "002");
    // Set a tier other than the default first, so that the reset after the accepted code is
    // visible.
    window->records().setValue(1, "JG", u("售价二"));
    EXPECT_TRUE(window->model()->setData(code, "009"));
    EXPECT_EQ(window->records().value(1, "JG").toString(), u("原价"));

    // A new row: the code after the last row's.
    window->insertRow();
    // Row 1 now holds 009, so the inserted row 2 is given 010.
    EXPECT_EQ(window->records().value(2, "BM").toString(), "010");
}

TEST_F(WeddingReminderWindowTest, SummaryReadsTheDayBoxWhichIsRememberedAsTyped)
{
    open();
    auto *days = child<QLineEdit>("dayBox");
    // The day box starts from the stored XSD/HQTX value.
    EXPECT_EQ(days->text(), "3");
    days->selectAll();
    QTest::keyClicks(days, "4");
    // Typing alone stores the setting, before any summary runs.
    EXPECT_EQ(App::settings().value("XSD", "HQTX"), "4");
    child("summaryButton")->click();
    // With 4 days, 003 on the 23rd joins the list.
    EXPECT_EQ(codes(), QStringList({"001", "002", "003"}));
    days->setText("x");
    // A day count that is not a number makes summary() return false, keep the previous list and
    // show no prompt.
    EXPECT_FALSE(window->summary());
    EXPECT_EQ(codes(), QStringList({"001", "002", "003"}));
    EXPECT_TRUE(prompt->shown.empty());
    days->setText("0");
    child("summaryButton")->click();
    // 0 days lists nothing, not even 001, whose HQ is today.
    EXPECT_EQ(codes(), QStringList());
}

TEST_F(WeddingReminderWindowTest, ExportAsksForRightEighteenFirst)
{
    addEmployee("001", u("小王"));
    // The rights "10," grant 10 but not 18, so the refusal comes before any file dialog.
    Db::execSql("UPDATE bm_yg SET qxqt = '10,' WHERE BM = '001'");
    loginAs("001");
    open();
    child("exportButton")->click();
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您没有导出权！")});
    EXPECT_TRUE(prompt->fileDialogs.isEmpty());
}

TEST_F(WeddingReminderWindowTest, CloseQuestionCancelNoAndYesWithADuplicateCode)
{
    open();
    const QString question = u("当前还没有保存，是否现在保存？");
    // Editing BZ leaves unsaved changes, which is what makes close ask the question.
    window->records().setValue(0, "BZ", "note");

    // Cancel: the window and the edit stay.
    prompt->answer(Prompt::Answer::Cancel);
    window->close();
    EXPECT_EQ(prompt->texts_shown(), QStringList{question});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->records().value(0, "BZ").toString(), "note");

    // Yes with a code another member holds (not in this list): the save says why and the window stays with the edits.
    window->records().setValue(1, "BM", "004");
    prompt->clear();
    prompt->answer(Prompt::Answer::Yes);
    window->close();
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(prompt->shown[0].text, question);
    EXPECT_EQ(prompt->shown[1].text, u("编码存在重复无法保存，请删除重复后重试"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isUnsaved());
    EXPECT_EQ(window->records().value(0, "BZ").toString(), "note");
    // The refused save writes none of the edits: 001 keeps an empty BZ and 004's row is untouched.
    EXPECT_EQ(stored("001", "BZ"), "");
    EXPECT_EQ(stored("004", "MC"), u("赵六"));

    // No: closes, nothing written.
    prompt->clear();
    prompt->answer(Prompt::Answer::No);
    window->close();
    EXPECT_EQ(prompt->texts_shown(), QStringList{question});
    // The window's deletion after a close is deferred; flushing the DeferredDelete events is what
    // lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(stored("001", "BZ"), "");
    EXPECT_EQ(stored("002", "MC"), u("李四"));

    // Yes that saves: written, closed.
    open();
    window->records().setValue(0, "BZ", "kept");
    prompt->clear();
    prompt->answer(Prompt::Answer::Yes);
    window->close();
    EXPECT_EQ(prompt->texts_shown(), QStringList{question});
    EXPECT_EQ(stored("001", "BZ"), "kept");
}

} // namespace
