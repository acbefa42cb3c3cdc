#pragma once

class QWidget;

// The floating window kind: a window that stands free of the main window's
// work area, on top of the others, without blocking them (生日提醒, 客户流失提醒;
// later 账套升级 and 帐套初始化). It is made once and lives for the run:
// closing it only hides it.
namespace FloatingWindow {

// Makes a window floating; call once, when it is made.
void prepare(QWidget *window);
// Shows it, centred on the screen when it is not already in sight, and brings it forward.
void show(QWidget *window);
// Hides every floating window shown so far (the main window closing: they
// would otherwise keep the program running on their own).
void hideAll();

} // namespace FloatingWindow
