#pragma once
#include <QString>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The boxes the document windows lay out, made the one way: named for tests
// and user scripts, a read-only box skipped by Tab, a button that does not
// take Enter as its default, dates as "yyyy-MM-dd" with a calendar.
namespace FormBoxes {
QLineEdit *lineBox(const char *objectName, QWidget *parent, bool readOnly = false);
QPushButton *pushButton(const char *text, const char *objectName, QWidget *parent);
QDateEdit *dateBox(const char *objectName, QWidget *parent);
QLabel *label(const char *text, QWidget *parent);
} // namespace FormBoxes
