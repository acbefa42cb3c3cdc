/*
 * Tests LoginService in a temporary home: the first run's proposed values, the login count and
 * choices it writes to the dl section of Default.ini, the remembered-login token that takes the
 * place of a stored password, name and password matching, the limit of three wrong passwords, a
 * plain stored password turned into a hash, and the refusal when no database is open. The tests
 * read Default.ini from disk through a fresh Settings rather than App::settings(), and check that
 * the service only sets message() and shows nothing through the prompt. Resetting App::session()
 * or reloading App::settings() acts as the program's next run.
 */
#include "support/temp_home.h"

#include "core/db/database.h"
#include "core/password.h"
#include "core/session.h"
#include "core/settings.h"
#include "system/login_service.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

using Result = LoginService::Result;

// The file's permission bits.
int modeOf(const QString &path)
{
    // Returns the lower nine permission bits, so 0600 means read and write for the owner only; -1
    // when stat fails.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}


class LoginServiceTest : public TempHome
{
protected:
    // What is on disk, not what the program holds in memory.
    QString ini(const QString &key) { return Settings(homePath(QStringLiteral("Default.ini"))).value(QStringLiteral("dl"), key); }
    // contains tells a key stored with an empty value from a missing key, which ini cannot.
    bool iniHas(const QString &key)
    {
        return Settings(homePath(QStringLiteral("Default.ini"))).contains(QStringLiteral("dl"), key);
    }
    // The refusal is told to the window, which shows it; the service shows nothing.
    void expectOnlyMessage(const LoginService &service, const QString &text)
    {
        EXPECT_EQ(service.message(), text);
        EXPECT_TRUE(prompt->shown.empty()) << prompt->texts_shown().join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(LoginServiceTest, FirstRunProposesTheAdministratorAndCountsTheLogin)
{
    // No Default.ini yet is what makes this a first run.
    ASSERT_FALSE(QFileInfo::exists(homePath(QStringLiteral("Default.ini"))));
    EXPECT_TRUE(LoginService::firstRun());
    const auto v = LoginService::initialValues();
    // A first run proposes sa with password 123 and both boxes ticked.
    EXPECT_EQ(v.name, QStringLiteral("sa"));
    EXPECT_EQ(v.password, QStringLiteral("123"));
    EXPECT_TRUE(v.rememberPassword);
    EXPECT_TRUE(v.openBirthdayReminder);

    LoginService login;
    // The proposed sa opens the administrator's session, code 000 with its rights, and F for short
    // numbers since xsd/DDH is not set.
    ASSERT_EQ(login.login(v.name, v.password, true, true), Result::Ok);
    EXPECT_TRUE(prompt->shown.empty());
    const Session &s = App::session();
    EXPECT_EQ(s.currentUserCode, QStringLiteral("000"));
    EXPECT_EQ(s.currentUserName, QStringLiteral("系统管理员"));
    EXPECT_EQ(s.currentUserRights, QStringLiteral("QX-10,11,12,13,14,15,16,17,18,"));
    EXPECT_EQ(s.shortNumberFlag, QStringLiteral("F"));
    EXPECT_TRUE(s.userRowLoaded);

    // cs counts logins from 1; the password itself is never written under mm, only a token under
    // lp, and the two ticks as T.
    EXPECT_EQ(ini(QStringLiteral("cs")), QStringLiteral("1"));
    EXPECT_EQ(ini(QStringLiteral("user")), QStringLiteral("sa"));
    EXPECT_FALSE(iniHas(QStringLiteral("mm")));
    EXPECT_TRUE(iniHas(QStringLiteral("lp")));
    EXPECT_EQ(ini(QStringLiteral("bcmm")), QStringLiteral("T"));
    EXPECT_EQ(ini(QStringLiteral("srtx")), QStringLiteral("T"));
    EXPECT_FALSE(LoginService::firstRun());
}

TEST_F(LoginServiceTest, LoginCountIsIncrementedAndShortNumbersAreTaken)
{
    // A count of 41 becomes 42 after one login, and DDH set to T makes the session use short
    // numbers.
    App::settings().setValue(QStringLiteral("dl"), QStringLiteral("cs"), QStringLiteral("41"));
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("DDH"), QStringLiteral("T"));
    LoginService login;
    ASSERT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    EXPECT_EQ(ini(QStringLiteral("cs")), QStringLiteral("42"));
    EXPECT_TRUE(App::session().shortNumbers());
}

TEST_F(LoginServiceTest, AnUnrememberedPasswordIsNotKeptOnDisk)
{
    LoginService first;
    // Neither box ticked: no password or token is kept and both ticks are saved as F, yet the name
    // is kept for the next run.
    ASSERT_EQ(first.login(QStringLiteral("sa"), QStringLiteral("123"), false, false), Result::Ok);
    EXPECT_FALSE(iniHas(QStringLiteral("mm")));
    EXPECT_EQ(ini(QStringLiteral("bcmm")), QStringLiteral("F"));
    EXPECT_EQ(ini(QStringLiteral("srtx")), QStringLiteral("F"));

    // reload rereads the file as the next start would.
    App::settings().reload();
    auto v = LoginService::initialValues();
    EXPECT_EQ(v.name, QStringLiteral("sa"));
    EXPECT_TRUE(v.password.isEmpty());
    EXPECT_FALSE(v.rememberPassword);
    EXPECT_FALSE(v.openBirthdayReminder);

    // Ticking it again remembers the login for the run after.
    LoginService second;
    // SA in capitals logs in; initialValues then returns the name as typed and a remembered login,
    // with the password box still empty.
    ASSERT_EQ(second.login(QStringLiteral("SA"), QStringLiteral("123"), true, false), Result::Ok);
    App::settings().reload();
    v = LoginService::initialValues();
    EXPECT_EQ(v.name, QStringLiteral("SA")); // the name as typed
    EXPECT_TRUE(v.loginRemembered);
    EXPECT_TRUE(v.password.isEmpty());
    EXPECT_TRUE(v.rememberPassword);
}

// ---- 记住密码: a login token instead of the password

TEST_F(LoginServiceTest, ARememberedLoginKeepsATokenNotThePassword)
{
    // A password with non-ASCII text, so its UTF-8 bytes can be searched for in the file.
    addEmployee(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("秘密pw1"));
    ASSERT_EQ(LoginService().login(QStringLiteral("zs"), QStringLiteral("秘密pw1"), true, true), Result::Ok);

    QFile f(homePath(QStringLiteral("Default.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    EXPECT_FALSE(onDisk.contains(QStringLiteral("秘密pw1").toUtf8()));
    // The file is owner-only once it holds a token.
    EXPECT_EQ(modeOf(homePath(QStringLiteral("Default.ini"))), 0600);
    // lp holds the token, while bm_yg.DLLP holds tokenHash of it and never the token, so the
    // database alone does not carry the token.
    const QString token = ini(QStringLiteral("lp"));
    ASSERT_GE(token.size(), 40);
    // The database holds its hash, not the token.
    const QString held = Db::scalarSql(QStringLiteral("SELECT DLLP FROM bm_yg WHERE BM = '001'")).toString();
    EXPECT_FALSE(held.contains(token));
    EXPECT_TRUE(held.contains(LoginService::tokenHash(token)));

    // The next run logs in with it, and keeps it.
    App::session() = Session();
    LoginService next;
    EXPECT_EQ(next.loginRemembered(QStringLiteral("zs"), true, true), Result::Ok);
    EXPECT_EQ(App::session().currentUserCode, QStringLiteral("001"));
    EXPECT_EQ(ini(QStringLiteral("lp")), token);
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(LoginServiceTest, ARememberedLoginOpensOnlyItsOwnUser)
{
    addEmployee(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("pw"));
    // The token is sa's, so asking with zs is refused: Stay with the message, no session, no
    // failure counted, and lp removed from the file.
    ASSERT_EQ(LoginService().login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    App::session() = Session();
    LoginService other;
    EXPECT_EQ(other.loginRemembered(QStringLiteral("zs"), true, true), Result::Stay);
    expectOnlyMessage(other, QStringLiteral("记住的密码已失效，请重新填写“登录密码”!"));
    EXPECT_TRUE(App::session().currentUserCode.isEmpty());
    EXPECT_EQ(other.failures(), 0); // no password was typed
    EXPECT_FALSE(iniHas(QStringLiteral("lp")));
}

TEST_F(LoginServiceTest, UntickingRevokesTheRememberedLogin)
{
    ASSERT_EQ(LoginService().login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    const QString token = ini(QStringLiteral("lp"));
    ASSERT_FALSE(token.isEmpty());

    // Logging in from the token with the remember box unticked removes lp from the file and its
    // hash from sa's DLLP.
    ASSERT_EQ(LoginService().loginRemembered(QStringLiteral("sa"), false, true), Result::Ok);
    EXPECT_FALSE(iniHas(QStringLiteral("lp")));
    EXPECT_FALSE(Db::scalarSql(QStringLiteral("SELECT COALESCE(DLLP, '') FROM bm_yg WHERE BM = '000'"))
                     .toString()
                     .contains(LoginService::tokenHash(token)));

    // A copy of the old token opens nothing any more.
    App::settings().setValue(QStringLiteral("dl"), QStringLiteral("lp"), token);
    LoginService again;
    EXPECT_EQ(again.loginRemembered(QStringLiteral("sa"), true, true), Result::Stay);
    expectOnlyMessage(again, QStringLiteral("记住的密码已失效，请重新填写“登录密码”!"));
}

TEST_F(LoginServiceTest, CountersSharingTheDatabaseEachKeepTheirRememberedLogin)
{
    ASSERT_EQ(LoginService().login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    const QString first = ini(QStringLiteral("lp"));
    // Another counter: its own Default.ini, the same database.
    App::settings().remove(QStringLiteral("dl"), QStringLiteral("lp"));
    // A login without lp gets a new token instead of the first one, and both keep logging in, so
    // DLLP holds a hash for each.
    ASSERT_EQ(LoginService().login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    const QString second = ini(QStringLiteral("lp"));
    ASSERT_NE(first, second);

    for (const QString &token : {first, second}) {
        App::settings().setValue(QStringLiteral("dl"), QStringLiteral("lp"), token);
        EXPECT_EQ(LoginService().loginRemembered(QStringLiteral("sa"), true, true), Result::Ok);
    }
}

TEST_F(LoginServiceTest, AnOlderFilesPlainPasswordWorksOnceAndIsReplacedByAToken)
{
    {
        Settings older(homePath(QStringLiteral("Default.ini")));
        older.setValue(QStringLiteral("dl"), QStringLiteral("mm"), QStringLiteral("123"));
        older.setValue(QStringLiteral("dl"), QStringLiteral("bcmm"), QStringLiteral("T"));
        older.setValue(QStringLiteral("dl"), QStringLiteral("cs"), QStringLiteral("30"));
    }
    App::settings().reload();
    const auto v = LoginService::initialValues();
    // initialValues offers the plain password in the box rather than a remembered login; logging
    // in with it replaces mm by an lp token, after which the box is empty and the login
    // remembered.
    EXPECT_EQ(v.password, QStringLiteral("123"));
    EXPECT_FALSE(v.loginRemembered);

    ASSERT_EQ(LoginService().login(v.name, v.password, v.rememberPassword, true), Result::Ok);
    EXPECT_FALSE(iniHas(QStringLiteral("mm")));
    EXPECT_TRUE(iniHas(QStringLiteral("lp")));
    App::settings().reload();
    EXPECT_TRUE(LoginService::initialValues().loginRemembered);
    EXPECT_TRUE(LoginService::initialValues().password.isEmpty());
}

TEST_F(LoginServiceTest, NameIgnoresLetterCasePasswordDoesNot)
{
    // DLMC Zhang matches zhang and ZHANG, but the password only as typed, so abc is wrong for AbC.
    addEmployee(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("Zhang"), QStringLiteral("AbC"));
    LoginService login;
    EXPECT_EQ(login.login(QStringLiteral("zhang"), QStringLiteral("abc"), true, true), Result::Stay);
    expectOnlyMessage(login, QStringLiteral("“登录密码”有误,请重新填写!"));
    EXPECT_TRUE(App::session().currentUserCode.isEmpty());
    EXPECT_EQ(login.login(QStringLiteral("ZHANG"), QStringLiteral("AbC"), true, true), Result::Ok);
    EXPECT_EQ(App::session().currentUserCode, QStringLiteral("001"));
    EXPECT_EQ(App::session().currentUserName, QStringLiteral("张三"));
}

TEST_F(LoginServiceTest, MissingOrUnknownNameIsToldAndNotCountedAsFailure)
{
    LoginService login;
    // An empty or unknown name is told each time and never counts toward the limit, six attempts
    // here, and no Default.ini is written.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(login.login(QString(), QStringLiteral("123"), true, true), Result::Stay);
        expectOnlyMessage(login, QStringLiteral("请先填写“登录名称”!"));
        EXPECT_EQ(login.login(QStringLiteral("nobody"), QStringLiteral("123"), true, true), Result::Stay);
        expectOnlyMessage(login, QStringLiteral("\"登录名称\"不存在,请重新填写!"));
    }
    EXPECT_EQ(login.failures(), 0);
    EXPECT_FALSE(QFileInfo::exists(homePath(QStringLiteral("Default.ini"))));
}

TEST_F(LoginServiceTest, TwoWrongPasswordsThenTheRightOneLogsIn)
{
    LoginService login;
    // Two wrong passwords leave the run going, and the right one on the third attempt logs in with
    // nothing shown.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("12"), true, true), Result::Stay);
        expectOnlyMessage(login, QStringLiteral("“登录密码”有误,请重新填写!"));
    }
    EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Ok);
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(LoginServiceTest, TheThirdWrongPasswordEndsTheRun)
{
    addEmployee(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("pw"));
    LoginService login;
    // Failures count for the run, whichever name they were typed for.
    EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("x"), true, true), Result::Stay);
    EXPECT_EQ(login.login(QStringLiteral("zs"), QStringLiteral("x"), true, true), Result::Stay);
    // Clears the recorded boxes so expectOnlyMessage looks at the third attempt alone.
    prompt->clear();
    // The third wrong password, counted over both names, returns Cancel with the exit message and
    // leaves no session and no Default.ini.
    EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("x"), true, true), Result::Cancel);
    expectOnlyMessage(login, QStringLiteral("错误次数过多，系统将自动退出！"));
    EXPECT_TRUE(App::session().currentUserCode.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(homePath(QStringLiteral("Default.ini"))));
}

TEST_F(LoginServiceTest, AnEmployeeWithoutPasswordLogsInWithAnEmptyBox)
{
    // zs is added without a password argument and ww with a NULL MM; an empty box logs both in,
    // while a single space is a wrong password.
    addEmployee(QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("zs"));
    Db::execSql(QStringLiteral("INSERT INTO bm_yg (BM, MC, DLMC, MM) VALUES ('002', '王五', 'ww', NULL)"));
    LoginService login;
    EXPECT_EQ(login.login(QStringLiteral("zs"), QStringLiteral(" "), true, true), Result::Stay);
    EXPECT_EQ(login.login(QStringLiteral("zs"), QString(), true, true), Result::Ok);
    EXPECT_EQ(login.login(QStringLiteral("ww"), QString(), true, true), Result::Ok);
    EXPECT_EQ(App::session().currentUserCode, QStringLiteral("002"));
}

TEST_F(LoginServiceTest, APlainStoredPasswordIsReplacedByItsHash)
{
    // A plain MM is still compared with letter case; the wrong try leaves it as it was, and the
    // right one rewrites it as a hash that verifies and that the next login also passes.
    Db::execSql(QStringLiteral("UPDATE bm_yg SET MM = 'Plain1' WHERE BM = '000'"));
    LoginService login;
    EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("plain1"), true, true), Result::Stay);
    EXPECT_EQ(Db::scalarSql(QStringLiteral("SELECT MM FROM bm_yg WHERE BM = '000'")).toString(), QStringLiteral("Plain1"));
    EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("Plain1"), true, true), Result::Ok);
    const QString stored = Db::scalarSql(QStringLiteral("SELECT MM FROM bm_yg WHERE BM = '000'")).toString();
    EXPECT_TRUE(Password::isHash(stored));
    EXPECT_TRUE(Password::verify(stored, QStringLiteral("Plain1")));
    EXPECT_EQ(LoginService().login(QStringLiteral("sa"), QStringLiteral("Plain1"), true, true), Result::Ok);
}

TEST_F(LoginServiceTest, WithoutADatabaseEveryAttemptShowsWhyItIsMissing)
{
    // With the database closed and a missing file failing to open, each attempt returns Stay with
    // Database::lastError() as its message; four attempts do not end the run, so these do not
    // count toward the limit.
    Database::close();
    ASSERT_FALSE(Database::open(homePath(QStringLiteral("data/missing.db"))));
    const QString reason = Database::lastError();
    ASSERT_FALSE(reason.isEmpty());

    LoginService login;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(login.login(QStringLiteral("sa"), QStringLiteral("123"), true, true), Result::Stay);
        expectOnlyMessage(login, reason);
    }
    EXPECT_TRUE(App::session().currentUserCode.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(homePath(QStringLiteral("Default.ini"))));
}

} // namespace
