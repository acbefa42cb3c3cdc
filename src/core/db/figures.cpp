/*
 * Keeps a boxes report's figures in a vector searched by key. set updates a matching key in place
 * or appends a new one, and value reads 0 for a key never set.
 */
#include "core/db/figures.h"

#include "core/text/money.h"

void Figures::set(const QString &key, const QString &label, double value)
{
    // Updating in place keeps the figure where it stood, so the boxes keep their order and set
    // never adds a second figure with the same key.
    for (Figure &f : items)
        if (f.key == key) {
            f.label = label;
            f.value = value;
            return;
        }
    items.push_back({key, label, value});
}

const Figure *Figures::find(const QString &key) const
{
    for (const Figure &f : items)
        if (f.key == key)
            return &f;
    return nullptr;
}

double Figures::value(const QString &key) const
{
    const Figure *f = find(key);
    return f ? f->value : 0;
}

QString Figures::text(double value) { return Money::formatNumber(value, 2); }
