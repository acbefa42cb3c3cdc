// The data analysis console's handling of a typed statement: its class (run
// as an expression, a query or a command), the fixed-width column measure
// and the result box text.
#include "fuzz_support.h"
#include "core/text/text_utils.h"
#include "system/sql_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Input in(data, size);
    const QString before = in.textUntilNul();
    const QString statement = in.restText();

    const SqlConsole::Kind kind = SqlConsole::classify(statement);
    const QString upper = statement.toUpper();
    const bool changes = upper.contains(QLatin1String("UPDATE")) || upper.contains(QLatin1String("DELETE")) ||
                         upper.contains(QLatin1String("INSERT")) || upper.contains(QLatin1String("ALTER"));
    // Whatever hides a changing word, it never passes for a mere query.
    if (changes)
        Fuzz::check(kind == SqlConsole::Kind::Command, "a changing statement is a command", statement);

    const int width = SqlConsole::displayWidth(statement);
    Fuzz::check(width == Text::toGbk(statement).size(), "the width is the GBK byte count", statement);
    Fuzz::check(width >= 0, "a width is never negative");

    const QString box = SqlConsole::append(before, statement);
    Fuzz::check(box.endsWith(statement) && box.startsWith(before), "appending keeps the box and adds the output");
    return 0;
}
