/*
 * Starts the program. A QApplication subclass turns any DbError or standard exception thrown while
 * delivering an event into a critical message instead of ending the run. runApplication sets the
 * name, title, font and prompt, takes the one-per-home lock, clears leftovers and prepares the
 * home folder. It then shows the login dialog and, once accepted, the main window, and closes the
 * database after the event loop ends.
 */
#include "app/application.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/program_identity.h"
#include "app/window_catalog.h"

#include "core/db/database.h"
#include "core/home.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "system/branding.h"
#include "ui/message_prompt.h"

#include <QFont>
#include <QLockFile>
#include <QTimer>

HelanApplication::HelanApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool HelanApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        prompt().message(e.outcome().text(), QString(), Prompt::Icon::Critical);
    } catch (const std::exception &e) {
        prompt().message(QString::fromUtf8(e.what()), QString(), Prompt::Icon::Critical);
    }
    // This is reached only after a caught exception, and the event then counts as not handled.
    return false;
}

int runApplication(int argc, char **argv)
{
    HelanApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("helan"));
    // The window system adds the display name to every caption, so the title is kept apart.
    app.setProperty("applicationTitle", startupTitle());
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    applyProgramIdentity(app);
    // This is switched back on only after the main window is shown, so that closing the login
    // dialog does not quit the program by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    MessagePrompt messages;
    installPrompt(&messages);
    installPickers();

    App::setHome(Home::locate());
    Home &home = App::home();
    // One running program per home folder.
    QLockFile lock(home.lockFile());
    if (const Outcome locked = home.takeLock(lock); !locked) {
        // LockFailedError means another process holds the lock: the user gets an information
        // prompt and the exit code is 0. Any other failure is critical and returns 1.
        const bool running = lock.error() == QLockFile::LockFailedError;
        prompt().message(locked.text(), running ? QStringLiteral("提示") : QString(),
                         running ? Prompt::Icon::Information : Prompt::Icon::Critical);
        return running ? 0 : 1;
    }
    // Only once the lock is ours: the leftovers may be a running program's work otherwise.
    home.removeLeftovers(home.databaseFile(App::settings()));
    QString error;
    if (!home.prepare(&error)) {
        prompt().message(error, QString(), Prompt::Icon::Critical);
        return 1;
    }

    const Branding branding = Branding::fromSettings(App::settings());
    app.setProperty("applicationTitle", branding.productTitle);
    {
        Tdl login(branding);
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    Tform1 main;
    main.show();
    // The program quits on the last window closing only when the main window is hidden, so closing
    // some other last window alone keeps it running.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&main] {
        if (!main.isVisible())
            QApplication::quit();
    });
    QObject::connect(&main, &QObject::destroyed, &app, &QApplication::quit);
    // The main window lives on the stack, so Qt must not delete it on close; its destruction at
    // scope end still emits destroyed.
    main.setAttribute(Qt::WA_DeleteOnClose, false);
    QApplication::setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    Database::close();
    return rc;
}
