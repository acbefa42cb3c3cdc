#pragma once
#include "masterdata/customer_search.h"

#include <QString>
#include <optional>

// The other side of a document: a customer (bm_kh, the member) or a supplier
// (bm_ghs). Documents name it by a code and a name in their header; the
// account documents and the trade documents share what is read of it.
enum class PartyKind { Customer, Supplier };

namespace Party {

// The party's table: "bm_kh" or "bm_ghs".
QString table(PartyKind kind);
// The picker that lists it (Pickers::pick): "customer" or "supplier".
QString picker(PartyKind kind);

// What a document shows of a party. A supplier has no stored value or points (0).
struct Account
{
    QString code; // as stored (the typed code may differ in case)
    QString name;
    double balance = 0; // ZHYE
    double debt = 0;    // ZHQK
    double points = 0;  // SYJF
};
// The party of that code exactly; nothing when there is none.
std::optional<Account> read(PartyKind kind, const QString &code);

// What the text typed into a document's party box stands for: the code
// exactly when `exact`; otherwise any party whose code or name (a customer
// also its card, pinyin initials or telephone) contains the text.
CustomerSearch::Result find(PartyKind kind, const QString &text, bool exact);

} // namespace Party
