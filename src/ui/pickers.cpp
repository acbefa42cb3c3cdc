/*
 * Keeps the named pickers in one table, shared by the whole program and built on first use. add,
 * remove and find work on that table directly, while pick looks a name up, runs its picker and
 * answers nothing when no picker has that name.
 */
#include "ui/pickers.h"

#include <QHash>

namespace {
QHash<QString, Pickers::Picker> &registry()
{
    static QHash<QString, Pickers::Picker> pickers;
    return pickers;
}
} // namespace

void Pickers::add(const QString &name, Picker picker) { registry().insert(name, std::move(picker)); }

void Pickers::remove(const QString &name) { registry().remove(name); }

Pickers::Picker Pickers::find(const QString &name) { return registry().value(name); }

std::optional<QVariantMap> Pickers::pick(const QString &name, QWidget *parent, const QString &typed)
{
    const Picker picker = find(name);
    Q_ASSERT_X(picker, "Pickers::pick", "installPickers() was not called");
    if (!picker)
        return std::nullopt;
    return picker(parent, typed);
}
