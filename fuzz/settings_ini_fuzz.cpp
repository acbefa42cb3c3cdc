// Default.ini as read at start: the input is the file. The values the program
// reads must come out, and a change written back must read back and leave the
// other settings as they were.
#include "fuzz_support.h"
#include "core/home.h"
#include "core/settings.h"

#include <QFile>
#include <utility>
#include <vector>

namespace {

// Writes without syncing: durability is not under test, speed is.
class NoSyncCalls : public Files::Calls
{
public:
    // Reports every sync as done without flushing anything.
    int sync(int) override { return 0; }
};

const std::vector<std::pair<QString, QString>> &readKeys()
{
    // Built once; both loops below walk it in the same order, which pairs each key with its entry
    // in `before`.
    static const std::vector<std::pair<QString, QString>> keys = {
        {QStringLiteral("xsd"), QStringLiteral("DDH")}, {QStringLiteral("xsd"), QStringLiteral("jsjf")},
        {QStringLiteral("xsd"), QStringLiteral("gdxp")}, {QStringLiteral("xsd"), QStringLiteral("yl")},
        {QStringLiteral("dl"), QStringLiteral("srtx")},  {QStringLiteral("ZJM"), QStringLiteral("TQQ")},
        {QStringLiteral("port"), QStringLiteral("LPT1")}, {QStringLiteral("dl"), QStringLiteral("user")},
    };
    return keys;
}

// True only for text that is free of control characters below 0x20, whitespace, the characters [ ]
// = ; #, surrogate halves and U+FFFD. For example, "a=b" is refused for its '='. An empty string
// passes because the loop never runs.
bool plainText(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.isSpace() || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('=') || c == QLatin1Char(';') || c == QLatin1Char('#') || c.isSurrogate() ||
            c == QChar::ReplacementCharacter)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One scratch file per process, rewritten for every input, so each run reads only that input's
    // bytes.
    static const QString path = Fuzz::scratchDir() + QStringLiteral("/Default.ini");
    static const auto calls = std::make_shared<NoSyncCalls>();
    Fuzz::Input in(data, size);
    // The input splits into a write-back flag, three NUL-ended texts (section, key, value), each
    // trimmed, and the remaining bytes as the file content.
    const bool writeBack = in.flag();
    const QString section = in.textUntilNul().trimmed();
    const QString key = in.textUntilNul().trimmed();
    const QString value = in.textUntilNul().trimmed();
    const QByteArray file = in.rest();
    {
        // The QFile is closed at the end of this scope, so the bytes are on the file before
        // Settings opens the path.
        QFile f(path);
        Fuzz::check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file writable");
        f.write(file);
    }

    Settings settings(path, calls);
    std::vector<QString> before;
    for (const auto &[s, k] : readKeys()) {
        const QString v = settings.value(s, k, QStringLiteral("<none>"));
        const bool present = settings.contains(s, k);
        // A present key must give the same value whatever the default; an absent one must give
        // back its default "a".
        Fuzz::check(present ? settings.value(s, k, QStringLiteral("a")) == settings.value(s, k, QStringLiteral("b"))
                            : settings.value(s, k, QStringLiteral("a")) == QStringLiteral("a"),
                    "contains agrees with value");
        // These results are not checked; they only have to survive whatever the file holds.
        settings.intValue(s, k, -1);
        settings.flag(s, k, true);
        before.push_back(v);
    }
    // Reads the fuzzed section and key as well, for any names, without a check.
    settings.value(section, key);

    // Only non-empty names and a value that plainText accepts are written; any other input ends
    // the run after the reads.
    if (!writeBack || section.isEmpty() || key.isEmpty() || !plainText(section) || !plainText(key) ||
        !plainText(value))
        return 0;
    // Matched without regard to case. For a known key its own earlier value is expected to change,
    // so the keep-the-others loop is skipped for it.
    const bool known = [&] {
        for (const auto &[s, k] : readKeys())
            if (s.compare(section, Qt::CaseInsensitive) == 0 && k.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }();
    Fuzz::check(bool(settings.setValue(section, key, value)), "a change is written");
    // A second Settings object opened on the same path, so the check reads what was written to the
    // file.
    Settings again(path, calls);
    Fuzz::check(again.value(section, key) == value, "a written value reads back",
                section + QLatin1Char('/') + key + QLatin1Char('=') + value + QStringLiteral(" read ") +
                    again.value(section, key));
    if (known)
        return 0;
    for (size_t i = 0; i < readKeys().size(); ++i) {
        const auto &[s, k] = readKeys()[i];
        Fuzz::check(again.value(s, k, QStringLiteral("<none>")) == before[i], "a change keeps the other settings",
                    s + QLatin1Char('/') + k + QStringLiteral(": ") + before[i] + QStringLiteral(" → ") +
                        again.value(s, k, QStringLiteral("<none>")));
    }
    return 0;
}
