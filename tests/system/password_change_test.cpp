/*
 * Exercises PasswordChange against a temporary home where, before each test, employee '001' exists
 * with password "old" and is the logged-in user. Each test calls PasswordChange::change or
 * resetPassword, then reads the MM column of bm_yg directly or logs in through LoginService to see
 * what the change left behind. A refusal must leave the stored value untouched. A success must
 * store a hash that only the new password verifies. Any remembered login kept under the dl/lp
 * setting must stop working.
 */
#include "support/temp_home.h"

#include "core/db/database.h"
#include "core/password.h"
#include "core/session.h"
#include "core/settings.h"
#include "system/login_service.h"
#include "system/password_change.h"

namespace {

class PasswordChangeTest : public TempHome
{
protected:
    // An overriding SetUp replaces the base one rather than extending it, so TempHome::SetUp is
    // called first, before the employee is added and logged in.
    void SetUp() override
    {
        TempHome::SetUp();
        addEmployee(QStringLiteral("001"), QStringLiteral("李四"), QStringLiteral("lisi"), QStringLiteral("old"));
        loginAs(QStringLiteral("001"));
    }
    // Reads the stored value straight from the table, not through PasswordChange, so the tests
    // compare what was really written.
    QString storedPassword() { return Db::scalarSql(QStringLiteral("SELECT MM FROM bm_yg WHERE BM = '001'")).toString(); }
};

TEST_F(PasswordChangeTest, RefusalsChangeNothing)
{
    using O = PasswordChange::Outcome;
    // Each row gives what is typed into the old, new and repeat boxes, plus the expected outcome
    // and text. "OLD" shows the old password is compared case-sensitively. An empty old box is
    // refused once a password is set. An empty repeat box counts as a mismatch, not as an empty
    // new password.
    const struct { const char *oldPw, *newPw, *repeat; O outcome; const char *text; } cases[] = {
        {"OLD", "new", "new", O::WrongOldPassword, "原密码错！"},
        {"", "new", "new", O::WrongOldPassword, "原密码错！"},
        {"old", "", "", O::EmptyNewPassword, "新密码不能为空！"},
        {"old", "new", "New", O::Mismatch, "新密码与验证密码不一致！"},
        {"old", "new", "", O::Mismatch, "新密码与验证密码不一致！"},
    };
    // Taken once before the loop, so every case must leave the original value, not just the first.
    const QString before = storedPassword();
    for (const auto &c : cases) {
        const PasswordChange::Answer answer = PasswordChange::change(
            QString::fromUtf8(c.oldPw), QString::fromUtf8(c.newPw), QString::fromUtf8(c.repeat));
        // The expected message is streamed in so a failure names the case it came from.
        EXPECT_EQ(answer.outcome, c.outcome) << c.text;
        EXPECT_EQ(answer.text, QString::fromUtf8(c.text));
        EXPECT_EQ(storedPassword(), before);
    }
}

TEST_F(PasswordChangeTest, TheNewPasswordIsStoredHashedAndNeededAtTheNextLogin)
{
    const PasswordChange::Answer answer =
        PasswordChange::change(QStringLiteral("old"), QStringLiteral("秘密Pw"), QStringLiteral("秘密Pw"));
    EXPECT_EQ(answer.outcome, PasswordChange::Outcome::Changed);
    EXPECT_EQ(answer.text, QStringLiteral("密码修改成功！"));
    const QString stored = storedPassword();
    // The stored value must be a hash rather than the plain text, yet still verify against the new
    // password.
    EXPECT_TRUE(Password::isHash(stored));
    EXPECT_TRUE(Password::verify(stored, QStringLiteral("秘密Pw")));

    LoginService login;
    // After the change the old password gives Stay instead of Ok.
    EXPECT_EQ(login.login(QStringLiteral("lisi"), QStringLiteral("old"), true, true), LoginService::Result::Stay);
    EXPECT_EQ(login.login(QStringLiteral("lisi"), QStringLiteral("秘密Pw"), true, true), LoginService::Result::Ok);
}

TEST_F(PasswordChangeTest, ANewPasswordEndsEveryRememberedLoginOfTheOldOne)
{
    // Remembered at this counter and at another one sharing the database.
    ASSERT_EQ(LoginService().login(QStringLiteral("lisi"), QStringLiteral("old"), true, true), LoginService::Result::Ok);
    // The first login's token is kept aside and removed, so the second login writes a fresh one;
    // together they stand for two counters sharing one database.
    const QString elsewhere = App::settings().value(QStringLiteral("dl"), QStringLiteral("lp"));
    App::settings().remove(QStringLiteral("dl"), QStringLiteral("lp"));
    ASSERT_EQ(LoginService().login(QStringLiteral("lisi"), QStringLiteral("old"), true, true), LoginService::Result::Ok);
    ASSERT_FALSE(App::settings().value(QStringLiteral("dl"), QStringLiteral("lp")).isEmpty());
    prompt->clear();

    ASSERT_EQ(PasswordChange::change(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new")).outcome,
              PasswordChange::Outcome::Changed);

    // The change deletes this counter's own remembered token outright.
    EXPECT_FALSE(App::settings().contains(QStringLiteral("dl"), QStringLiteral("lp")));
    // Putting the other counter's token back checks that the database side refuses it too, not
    // only the local setting.
    App::settings().setValue(QStringLiteral("dl"), QStringLiteral("lp"), elsewhere);
    LoginService login;
    EXPECT_EQ(login.loginRemembered(QStringLiteral("lisi"), true, true), LoginService::Result::Stay);
    EXPECT_EQ(login.message(), QStringLiteral("记住的密码已失效，请重新填写“登录密码”!"));
    EXPECT_EQ(login.login(QStringLiteral("lisi"), QStringLiteral("new"), true, true), LoginService::Result::Ok);
}

TEST_F(PasswordChangeTest, APasswordResetByTheAdministratorEndsTheEmployeesRememberedLogins)
{
    ASSERT_EQ(LoginService().login(QStringLiteral("lisi"), QStringLiteral("old"), true, true), LoginService::Result::Ok);
    const QString token = App::settings().value(QStringLiteral("dl"), QStringLiteral("lp"));
    ASSERT_FALSE(token.isEmpty());
    // Logging in as '000' makes the administrator current; the reset of '001' must still
    // invalidate the token from lisi's earlier login.
    loginAs(QStringLiteral("000"));

    ASSERT_TRUE(PasswordChange::resetPassword(QStringLiteral("001"), QStringLiteral("reset")).ok);

    LoginService remembered;
    EXPECT_EQ(remembered.loginRemembered(QStringLiteral("lisi"), true, true), LoginService::Result::Stay);
    EXPECT_EQ(remembered.message(), QStringLiteral("记住的密码已失效，请重新填写“登录密码”!"));
}

TEST_F(PasswordChangeTest, AnEmployeeWithoutPasswordSetsOneWithAnEmptyOldBox)
{
    // Added without the password argument, so this employee has no password and an empty old box
    // is accepted.
    addEmployee(QStringLiteral("002"), QStringLiteral("王五"), QStringLiteral("wangwu"));
    loginAs(QStringLiteral("002"));
    EXPECT_EQ(PasswordChange::change(QString(), QStringLiteral("x1"), QStringLiteral("x1")).outcome,
              PasswordChange::Outcome::Changed);
    EXPECT_TRUE(Password::verify(
        Db::scalarSql(QStringLiteral("SELECT MM FROM bm_yg WHERE BM = '002'")).toString(), QStringLiteral("x1")));
}

TEST_F(PasswordChangeTest, AVanishedUserIsNotToldTheChangeSucceeded)
{
    // With the current user's row gone, the change reports the wrong-old-password outcome rather
    // than success.
    Db::execSql(QStringLiteral("DELETE FROM bm_yg WHERE BM = '001'"));
    const PasswordChange::Answer answer =
        PasswordChange::change(QStringLiteral("old"), QStringLiteral("n"), QStringLiteral("n"));
    EXPECT_EQ(answer.outcome, PasswordChange::Outcome::WrongOldPassword);
    EXPECT_EQ(answer.text, QStringLiteral("原密码错！"));
}

TEST_F(PasswordChangeTest, CaptionNamesTheUser)
{
    // The caption combines the fixed text with the current user's MC value.
    EXPECT_EQ(PasswordChange::windowCaption(), QStringLiteral("修改密码 :李四"));
}

} // namespace
