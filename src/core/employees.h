#pragma once
#include "core/outcome.h"

#include <QStringList>

namespace Employees {

// The sentence shown when no employee has a name.
QString noneMessage();

// The names of the employees that have one, in the order they were entered,
// for the staff boxes of the documents and the rights window. Fails with
// noneMessage() when there is none, and with the database's classified
// message and its reason when the list could not be read.
Outcome names(QStringList *out);

} // namespace Employees
