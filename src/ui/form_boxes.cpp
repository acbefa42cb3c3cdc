/*
 * Small factories for form widgets, each parented to the given widget, which then owns and deletes
 * it. Object names are read as Latin-1, shown texts as UTF-8.
 */
#include "ui/form_boxes.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *FormBoxes::lineBox(const char *objectName, QWidget *parent, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setReadOnly(readOnly);
    // Click-only focus takes a read-only box out of the Tab order.
    if (readOnly)
        e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QPushButton *FormBoxes::pushButton(const char *text, const char *objectName, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    // With auto-default off, the button does not become a dialog's default button when it takes
    // focus, so Enter is not routed to it that way.
    b->setAutoDefault(false);
    return b;
}

QDateEdit *FormBoxes::dateBox(const char *objectName, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(objectName));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QLabel *FormBoxes::label(const char *text, QWidget *parent) { return new QLabel(QString::fromUtf8(text), parent); }
