// The document window family on a header-only member: a top-up header with
// its remark and customer bound, no lines.
#include "support/temp_home.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/document.h"
#include "core/session.h"
#include "ui/document_window.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Converts a UTF-8 literal to a QString for the expected prompt texts.
QString u(const char *text) { return QString::fromUtf8(text); }

// A header-only top-up spec: header table czd_zb, fields KHBM and BZ, no lines. A new document
// gets today's date and SH "F".
DocumentSpec topUpSpec()
{
    DocumentSpec s;
    s.numberType = QStringLiteral("CZD");
    s.headerTable = QStringLiteral("czd_zb");
    s.headerFields = {QStringLiteral("KHBM"), QStringLiteral("BZ")};
    s.newDefaults = [](Document &doc) {
        doc.setHeader(QStringLiteral("RQ"), Clock::today());
        doc.setHeader(QStringLiteral("SH"), QStringLiteral("F"));
    };
    s.steps = {{QStringLiteral("audit"), QStringLiteral("审核"), QStringLiteral("auditButton"), true,
                [](const QVariantMap &st) { return st.value(QStringLiteral("SH")).toString() != QLatin1String("T"); }}};
    return s;
}

class DocumentWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The fixed day is the prefix of every number expected below, followed by an eight-digit
        // counter; for example, the first save of the day ends in 00000001.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        loginAs(QStringLiteral("000"));
        window = new DocumentWindow(QStringLiteral("充值单"), new Document(topUpSpec()));
        // The test supplies the header widgets itself: the window's number box and a line edit for
        // BZ. bindField ties that edit to the header field, so a load fills it and typing into it
        // marks the document unsaved.
        auto *layout = new QVBoxLayout(window->headerArea());
        layout->addWidget(window->numberBox());
        remark = new QLineEdit(window->headerArea());
        remark->setObjectName(QStringLiteral("BZ"));
        layout->addWidget(remark);
        window->bindField(QStringLiteral("BZ"), remark);
        window->show();
    }
    void TearDown() override
    {
        // The QPointer is null if the close test has already let the window delete itself.
        delete window.data();
        TempHome::TearDown();
    }

    // A stored top-up with that remark, under the number that 新增 hands out next.
    QString storeDocument(const QString &text)
    {
        // Each call starts a new document under the next free number, types the remark and saves.
        // It returns the number the save kept.
        EXPECT_TRUE(window->newDocument());
        QTest::keyClicks(remark, text);
        EXPECT_TRUE(window->save());
        return window->document().number();
    }
    void typeNumber(const QString &number, bool pressEnter)
    {
        QLineEdit *box = window->numberBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, number);
        if (pressEnter) {
            // Enter in the number box loads the typed number.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            // Leaving the box ends the typing.
            emit box->editingFinished();
        }
    }
    QString storedRemark(const QString &number)
    {
        // The document number is stored in the ID column.
        return Db::scalarSql(QStringLiteral("SELECT BZ FROM czd_zb WHERE ID = ?"), {number}).toString();
    }

    QPointer<DocumentWindow> window;
    QLineEdit *remark = nullptr;
};

TEST_F(DocumentWindowTest, NewSaveAndLoadByTypedNumber)
{
    const QString first = storeDocument(QStringLiteral("first"));
    EXPECT_EQ(first, QStringLiteral("2026120900000001"));
    EXPECT_EQ(storedRemark(first), QStringLiteral("first"));
    EXPECT_TRUE(prompt->saw(QStringLiteral("保存成功！")));
    EXPECT_FALSE(window->document().isUnsaved());

    const QString second = storeDocument(QStringLiteral("second"));
    // The counter goes up by one per saved document on the same day.
    EXPECT_EQ(second, QStringLiteral("2026120900000002"));

    // Typing does not load per keystroke: only Enter (or leaving) does.
    QLineEdit *box = window->numberBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, first);
    // Keystrokes alone leave the shown document at the second number.
    EXPECT_EQ(window->document().number(), second);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window->document().number(), first);
    EXPECT_EQ(remark->text(), QStringLiteral("first"));

    typeNumber(second, false);
    EXPECT_EQ(remark->text(), QStringLiteral("second"));

    // The main window's request loads at once.
    window->openNumber(first);
    EXPECT_EQ(remark->text(), QStringLiteral("first"));
}

TEST_F(DocumentWindowTest, EveryLoadOverUnsavedEditsAsksFirst)
{
    const QString first = storeDocument(QStringLiteral("first"));
    const QString second = storeDocument(QStringLiteral("second"));
    // Each case is one way of loading another document while edits are unsaved. Every case is run
    // once answering No and once answering Yes.
    struct Case
    {
        const char *way;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"typed number + Enter", [&] { typeNumber(first, true); }},
        {"typed number, box left", [&] { typeNumber(first, false); }},
        {"Ctrl+Down", [&] { QTest::keyClick(remark, Qt::Key_Down, Qt::ControlModifier); }},
        {"openNumber", [&] { window->openNumber(first); }},
        {"新增", [&] { window->toolButton("addButton")->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        // Every case starts from the second document with one unsaved keystroke, so a kept edit
        // reads "secondx".
        window->openNumber(second);
        remark->setFocus();
        QTest::keyClicks(remark, QStringLiteral("x"));
        ASSERT_TRUE(window->document().isUnsaved());

        // No: the edits and the number shown stay.
        prompt->clear();
        prompt->answer(Prompt::Answer::No);
        c.load();
        // Exactly one question is asked before anything is loaded.
        EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("当前还没有保存，是否放弃修改？")});
        EXPECT_EQ(window->document().number(), second);
        EXPECT_EQ(window->numberBox()->text(), second);
        EXPECT_EQ(remark->text(), QStringLiteral("secondx"));

        // Yes: the other document replaces them.
        prompt->answer(Prompt::Answer::Yes);
        c.load();
        // After Yes, the number differs from the second: it is the first one, or the next free
        // number for 新增. The discarded "x" never reached the table.
        EXPECT_NE(window->document().number(), second);
        EXPECT_FALSE(window->document().isUnsaved());
        EXPECT_EQ(storedRemark(second), QStringLiteral("second"));
    }
}

TEST_F(DocumentWindowTest, BrowsingStopsAtTheFirstCounter)
{
    const QString first = storeDocument(QStringLiteral("first"));
    const QString second = storeDocument(QStringLiteral("second"));
    // Ctrl+Down steps back to the earlier number. A second Ctrl+Down on the first stored document
    // stays there.
    QTest::keyClick(remark, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(window->document().number(), first);
    QTest::keyClick(remark, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(window->document().number(), first);
    QTest::keyClick(remark, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(window->document().number(), second);
    // Past the last stored one: a new, empty document under the next number.
    QTest::keyClick(remark, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(window->document().number(), QStringLiteral("2026120900000003"));
    EXPECT_TRUE(window->document().isNew());
    EXPECT_TRUE(remark->text().isEmpty());
}

TEST_F(DocumentWindowTest, StepButtonsFollowTheStoredHeader)
{
    QPushButton *audit = window->stepButton(QStringLiteral("audit"));
    ASSERT_NE(audit, nullptr);
    EXPECT_EQ(audit->objectName(), QStringLiteral("auditButton"));
    // With no document shown the step has no header to test, so the button starts disabled.
    EXPECT_FALSE(audit->isEnabled()); // nothing shown yet
    const QString number = storeDocument(QStringLiteral("first"));
    EXPECT_TRUE(audit->isEnabled());
    // The button runs the operation its step carries; a key standing for it
    // runs it only while the button is enabled.
    int ran = 0;
    window->setStepAction(QStringLiteral("audit"), [&ran] { ++ran; });
    audit->click();
    EXPECT_EQ(ran, 1);
    // triggerStep returns whether the step ran.
    EXPECT_TRUE(window->triggerStep(QStringLiteral("audit")));
    EXPECT_EQ(ran, 2);

    // Audited elsewhere: the next load shows the button disabled.
    Db::execSql(QStringLiteral("UPDATE czd_zb SET SH = 'T' WHERE ID = ?"), {number});
    // The window first leaves the shown document, so opening the same number reads the changed
    // header from the table.
    window->newDocument();
    window->openNumber(number);
    EXPECT_FALSE(audit->isEnabled());
    EXPECT_FALSE(window->triggerStep(QStringLiteral("audit")));
    EXPECT_EQ(ran, 2);
}

TEST_F(DocumentWindowTest, ClosingOverUnsavedEditsAsks)
{
    storeDocument(QStringLiteral("first"));
    QTest::keyClicks(remark, QStringLiteral("x"));
    prompt->clear();
    prompt->answer(Prompt::Answer::No);
    window->toolButton("exitButton")->click();
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("当前还没有保存，是否关闭当前窗口？")});
    // After No the window must still exist; ASSERT stops here before it is dereferenced.
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());

    prompt->answer(Prompt::Answer::Yes);
    window->close();
    // Deferred deletion runs only when posted events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(DocumentWindowTest, LoadErrorIsShownNotTakenForANewDocument)
{
    const QString number = storeDocument(QStringLiteral("first"));
    // Renaming the table makes the next load fail with a database error. A failed read must not be
    // mistaken for a number that does not exist yet.
    Db::execSql(QStringLiteral("ALTER TABLE czd_zb RENAME TO czd_zb_gone"));
    prompt->clear();
    typeNumber(QStringLiteral("2026120900000009"), true);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().startsWith(QStringLiteral("读取单据失败：")));
    // After the failed load, the shown document and its number stay unchanged.
    EXPECT_EQ(window->document().number(), number);
    EXPECT_EQ(window->numberBox()->text(), number);
}

TEST_F(DocumentWindowTest, ANumberTakenMeanwhileIsAnnouncedWithTheSave)
{
    // Two windows on the same spec both hand out the same next number while neither has saved.
    DocumentWindow other(QStringLiteral("充值单"), new Document(topUpSpec()));
    ASSERT_TRUE(window->newDocument());
    ASSERT_TRUE(other.newDocument());
    ASSERT_EQ(other.document().number(), window->document().number());
    QTest::keyClicks(remark, QStringLiteral("first"));
    ASSERT_TRUE(window->save());
    prompt->clear();
    ASSERT_TRUE(other.save());
    EXPECT_EQ(prompt->texts_shown(),
              (QStringList{u("单号已被占用，已改为2026120900000002"), u("保存成功！")}));
    EXPECT_EQ(other.numberBox()->text(), QStringLiteral("2026120900000002"));
}

TEST_F(DocumentWindowTest, NumberBoxIsReadOnlyWithoutRight17)
{
    addEmployee(QStringLiteral("005"), QStringLiteral("小李"));
    // qxqt without 17 leaves the number box read-only.
    Db::execSql(QStringLiteral("UPDATE bm_yg SET qxqt = '1016' WHERE BM = '005'"));
    loginAs(QStringLiteral("005"));
    DocumentWindow other(QStringLiteral("充值单"), new Document(topUpSpec()));
    other.show();
    EXPECT_TRUE(other.numberBox()->isReadOnly());

    // Granted meanwhile: the next window takes it without a new login.
    Db::execSql(QStringLiteral("UPDATE bm_yg SET qxqt = '1017' WHERE BM = '005'"));
    DocumentWindow granted(QStringLiteral("充值单"), new Document(topUpSpec()));
    granted.show();
    EXPECT_FALSE(granted.numberBox()->isReadOnly());
}

} // namespace
