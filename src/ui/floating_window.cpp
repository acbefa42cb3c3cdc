/*
 * Keeps a process-wide list of the windows shown as floating so they can be hidden together.
 * show() centres a hidden window on the primary screen's available area, brings it forward and
 * adds it to the list once.
 */
#include "ui/floating_window.h"

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace FloatingWindow {

namespace {
QList<QPointer<QWidget>> &shown()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
} // namespace

void prepare(QWidget *window)
{
    window->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    window->setWindowModality(Qt::NonModal);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
}

void show(QWidget *window)
{
    if (!window->isVisible()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    QList<QPointer<QWidget>> &windows = shown();
    // Guarded pointers turn null when their widget is destroyed; removing those keeps dead entries
    // from piling up.
    windows.removeAll(QPointer<QWidget>());
    if (!windows.contains(window))
        windows.append(window);
}

void hideAll()
{
    for (const QPointer<QWidget> &w : shown())
        if (w)
            w->hide();
}

} // namespace FloatingWindow
