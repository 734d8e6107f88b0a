// The date-time reader on arbitrary text: the lenient reading, the strict written form, the command
// line form, and the stored-date reader with its whole-number form and its repair. What is read
// must read back the same from the form the game writes, and a stored date must read the same the
// second time as the first.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "game/app/DataSaver.h"
#include "fuzz/Steady.h"

using engine::DateTime;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::steadyRun();
    engine::Prefs::use(engine::PrefStore::openInMemory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Log::clear();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto read = DateTime::parseInvariant(text)) {
        const auto again = DateTime::parseInvariant(read->formatGeneral());
        if (!again || *again != read->truncatedToSeconds()) __builtin_trap();
    }
    (void)DateTime::parseGeneral(text);
    (void)DateTime::parseIso(text);

    engine::Prefs::store().setString("date", text);
    const DateTime fallback = *DateTime::fromCivil(2020, 6, 15, 12, 0, 0);
    const DateTime first = game::DataSaver::GetDateTime("date", fallback);
    if (game::DataSaver::GetDateTime("date", DateTime::minValue()) != first && !text.empty()) __builtin_trap();
    return 0;
}
