/*
 * Each accessor reads or writes its key through the process-wide settings from App::settings(),
 * which locates the home and opens its Default.ini on first use; section and key names are taken
 * as Latin-1.
 */
#include "core/ini.h"

#include "core/session.h"
#include "core/settings.h"

namespace Ini {
namespace {
QString name(const char *s) { return QString::fromLatin1(s); }
} // namespace

bool Flag::get() const { return App::settings().flag(name(section), name(key), byDefault); }
Outcome Flag::set(bool on) const { return App::settings().setFlag(name(section), name(key), on); }

// Unlike the names, the default text is decoded as UTF-8.
QString Text::get() const { return App::settings().value(name(section), name(key), QString::fromUtf8(byDefault)); }
Outcome Text::set(const QString &value) const { return App::settings().setValue(name(section), name(key), value); }

int Number::get() const { return App::settings().intValue(name(section), name(key), byDefault); }
Outcome Number::set(int value) const { return App::settings().setInt(name(section), name(key), value); }

} // namespace Ini
