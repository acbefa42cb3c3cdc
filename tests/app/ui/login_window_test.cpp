/*
 * Tests for the login dialog Tdl, run against a temporary home from TempHome, with HOME and
 * XDG_CONFIG_HOME pointed at a throwaway directory so the desktop launcher and per-user config
 * land there. Each test builds the dialog from branding read out of App::settings(), clicks the
 * login button, and then checks the dialog result, App::session(), the stored settings and the
 * boxes recorded by the prompt stub. The prompt stub's queued answers and chosen files steer the
 * questions the dialog asks while it opens a missing or damaged database. Together the tests cover
 * first-run defaults, lockout after repeated wrong passwords and the remembered login.
 */
#include "support/temp_home.h"

#include "app/login_window.h"
#include "core/db/database.h"
#include "core/home.h"
#include "core/session.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class LoginWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The missing-database and damaged-database tests depend on this, because the dialog's
        // reaction is only seen when no connection is already open.
        Database::close(); // the login window opens the database itself
        ASSERT_TRUE(desktopHome.isValid());
        // The old values are kept so TearDown can put them back, since qputenv changes the whole
        // test process.
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Redirecting both variables sends the launcher that launcher() looks for, and any
        // per-user config, into desktopHome rather than the real home.
        qputenv("HOME", desktopHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (desktopHome.path() + "/config").toUtf8());
    }
    void TearDown() override
    {
        // The environment is restored before TempHome tears down, so later tests never see the
        // deleted temporary directory as HOME.
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
        TempHome::TearDown();
    }
    // This is where the dialog is expected to drop its launcher under the redirected HOME.
    QString launcher() const { return desktopHome.path() + QString::fromUtf8("/Desktop/禾岚婚庆公司管理系统.desktop"); }

    QTemporaryDir desktopHome;
    QByteArray savedHome, savedConfig;
};

TEST_F(LoginWindowTest, FirstRunProposesDefaultsLogsInAndLeavesALauncherOnce)
{
    {
        // The first dialog lives in its own scope and is destroyed before the session and settings
        // are checked, so those checks see what the login left behind.
        Tdl w(Branding::fromSettings(App::settings()));
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("禾岚婚庆公司管理系统 v22.0711"));
        EXPECT_EQ(w.findChild<QLineEdit *>("nameBox")->text(), "sa");
        EXPECT_EQ(w.findChild<QLineEdit *>("passwordBox")->text(), "123");
        EXPECT_EQ(w.findChild<QLineEdit *>("passwordBox")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(w.findChild<QCheckBox *>("rememberBox")->isChecked());
        EXPECT_TRUE(w.findChild<QCheckBox *>("reminderBox")->isChecked());
        w.show();
        // The launcher is written by show(), not by the constructor.
        EXPECT_TRUE(QFileInfo::exists(launcher()));
        w.findChild<QPushButton *>("loginButton")->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(prompt->shown.empty()) << prompt->last().toStdString();
    }
    EXPECT_EQ(App::session().currentUserCode, "000");
    // A successful login leaves dl/cs at "1". The missing-database test checks that a failed login
    // never writes this key.
    EXPECT_EQ(App::settings().value("dl", "cs"), "1");
    // The launcher is deleted and a second dialog is shown. Because it is not written again, it is
    // made only on the first run and not whenever it is absent.
    QFile::remove(launcher());
    Tdl again(Branding::fromSettings(App::settings()));
    again.show();
    EXPECT_FALSE(QFileInfo::exists(launcher()));
}

TEST_F(LoginWindowTest, EnterMovesFromNameToPassword)
{
    Tdl w(Branding::fromSettings(App::settings()));
    w.show();
    auto *name = w.findChild<QLineEdit *>("nameBox");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.findChild<QLineEdit *>("passwordBox"));
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(LoginWindowTest, TheThirdWrongPasswordIsToldInAPlainBoxAndClosesTheWindow)
{
    Tdl w(Branding::fromSettings(App::settings()));
    auto *password = w.findChild<QLineEdit *>("passwordBox");
    auto *login = w.findChild<QPushButton *>("loginButton");
    QSignalSpy rejected(&w, &QDialog::rejected);
    // The first two wrong passwords each show a captioned box and leave the dialog open, so
    // rejected has not fired yet.
    for (int i = 0; i < 2; ++i) {
        password->setText("wrong");
        login->click();
    }
    EXPECT_EQ(rejected.count(), 0);
    ASSERT_EQ(prompt->shown.size(), 2u) << prompt->texts_shown().join('|').toStdString();
    EXPECT_EQ(prompt->shown[1].text, QString::fromUtf8("“登录密码”有误,请重新填写!"));
    EXPECT_EQ(prompt->shown[1].caption, QString::fromUtf8("提示"));
    // The third wrong attempt rejects the dialog and uses a box with an empty caption instead of
    // the captioned one.
    password->setText("wrong");
    login->click();
    EXPECT_EQ(rejected.count(), 1);
    ASSERT_EQ(prompt->shown.size(), 3u);
    EXPECT_EQ(prompt->shown[2].text, QString::fromUtf8("错误次数过多，系统将自动退出！"));
    EXPECT_TRUE(prompt->shown[2].caption.isEmpty()); // a plain box
}

TEST_F(LoginWindowTest, MissingDatabaseIsReportedAndEveryLoginFails)
{
    // With sfdz set to "T", the dialog takes its database path from Tdbdz. Here that is a path
    // under the home that does not exist.
    App::settings().setValue("dbdz", "sfdz", "T");
    App::settings().setValue("dbdz", "Tdbdz", homePath("elsewhere/data.db"));
    Tdl w(Branding::fromSettings(App::settings()));
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].icon, Prompt::Icon::Critical);
    EXPECT_TRUE(prompt->shown[0].text.contains("elsewhere/data.db"));
    // Never a silently created empty database in its place.
    EXPECT_FALSE(QFileInfo::exists(homePath("elsewhere/data.db")));
    // A login after the failed open repeats the same critical text and never records a login in
    // the settings.
    w.findChild<QPushButton *>("loginButton")->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_EQ(prompt->last(), prompt->shown[0].text);
    EXPECT_FALSE(App::settings().contains("dl", "cs"));
}

TEST_F(LoginWindowTest, ARememberedLoginFillsTheBoxWithoutThePasswordAndTypingReplacesIt)
{
    {
        // The first login stores the remembered login. The session is then reset, so the later
        // logins have to establish the user again.
        Tdl first(Branding::fromSettings(App::settings()));
        first.findChild<QPushButton *>("loginButton")->click();
        ASSERT_EQ(first.result(), QDialog::Accepted);
    }
    App::session() = Session();

    Tdl w(Branding::fromSettings(App::settings()));
    auto *password = w.findChild<QLineEdit *>("passwordBox");
    // The box is prefilled, but neither with the default password nor with the raw dl/lp setting.
    EXPECT_FALSE(password->text().isEmpty());
    EXPECT_NE(password->text(), "123");
    EXPECT_NE(password->text(), App::settings().value("dl", "lp"));
    w.findChild<QPushButton *>("loginButton")->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(App::session().currentUserCode, "000");
    EXPECT_TRUE(prompt->shown.empty()) << prompt->last().toStdString();

    // What the user types is the password, not the remembered login plus a letter.
    Tdl typed(Branding::fromSettings(App::settings()));
    auto *box = typed.findChild<QLineEdit *>("passwordBox");
    box->setFocus();
    // end(false) only moves the cursor, without selecting. The remembered text is still replaced
    // by the first key typed, so the box reads "12" and not the remembered text plus "12".
    box->end(false);
    QTest::keyClicks(box, "12");
    EXPECT_EQ(box->text(), "12");
    typed.findChild<QPushButton *>("loginButton")->click();
    EXPECT_NE(typed.result(), QDialog::Accepted);
    EXPECT_EQ(prompt->last(), QString::fromUtf8("“登录密码”有误,请重新填写!"));
    EXPECT_EQ(prompt->shown.back().caption, QString::fromUtf8("提示"));
    // Appending "3" makes "123", the default password, which is accepted.
    QTest::keyClicks(box, "3");
    typed.findChild<QPushButton *>("loginButton")->click();
    EXPECT_EQ(typed.result(), QDialog::Accepted);

    // Another name: the remembered login is not offered for it.
    Tdl renamed(Branding::fromSettings(App::settings()));
    // Typing into the name box clears the prefilled password, because the remembered login belongs
    // to the old name only.
    QTest::keyClicks(renamed.findChild<QLineEdit *>("nameBox"), "x");
    EXPECT_TRUE(renamed.findChild<QLineEdit *>("passwordBox")->text().isEmpty());
}

TEST_F(LoginWindowTest, ADamagedDatabaseCanBeRestoredFromABackupBeforeLogin)
{
    // A good copy is taken as the backup before the first 100 bytes are overwritten. The damaged
    // bytes are also copied, so they can be compared with the file the restore keeps.
    const QString data = homePath("data/data.db");
    const QString backup = homePath("backup/星期五.bak");
    ASSERT_TRUE(QFile::copy(data, backup));
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, '\x13')); // the header
    f.close();
    QFile::copy(data, homePath("damaged.copy"));

    // The queued Yes accepts the restore question, and the chosen file answers the file dialog
    // that follows.
    prompt->answer(Prompt::Answer::Yes);
    prompt->chooseFile(backup);
    Tdl w(Branding::fromSettings(App::settings()));

    // Exactly two boxes appear: the question naming the damaged path, then the success message.
    // After them the database is open.
    ASSERT_EQ(prompt->shown.size(), 2u) << prompt->texts_shown().join('|').toStdString();
    EXPECT_TRUE(prompt->shown[0].isQuestion);
    EXPECT_TRUE(prompt->shown[0].text.startsWith(QString::fromUtf8("数据文件已损坏：") + data));
    EXPECT_EQ(prompt->shown[1].text, QString::fromUtf8("成功恢复数据！"));
    ASSERT_TRUE(Database::isOpen());
    w.findChild<QPushButton *>("loginButton")->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // The damaged file is kept beside the backups.
    const QStringList kept = QDir(homePath("backup")).entryList({QString::fromUtf8("损坏_*.db")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(homePath("backup/" + kept[0])), damaged(homePath("damaged.copy"));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly) && damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged.readAll());
}

TEST_F(LoginWindowTest, ADamagedDatabaseNotRestoredIsNamedAtEveryLogin)
{
    QFile f(homePath("data/data.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(100, '\x13'));
    f.close();

    // Declining the restore leaves the database closed. Every later login then repeats the
    // damaged-file message with the path and a pointer to the backups.
    prompt->answer(Prompt::Answer::No);
    Tdl w(Branding::fromSettings(App::settings()));
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_FALSE(Database::isOpen());
    prompt->clear();
    w.findChild<QPushButton *>("loginButton")->click();
    EXPECT_NE(w.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt->last().startsWith(QString::fromUtf8("数据文件已损坏：") + homePath("data/data.db")))
        << prompt->last().toStdString();
    EXPECT_TRUE(prompt->last().contains("backup"));
}
