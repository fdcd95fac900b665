// `dovra prefs`: read and change the preference store, for testers.
#include <iostream>

#include "app/commands.h"
#include "platform/prefs.h"
#include "platform/text.h"

namespace dovra {

namespace {
// Registers the `prefs` command group, whose callbacks run during CLI parsing, after registration
// has returned. The reading commands go through `ctx.PrepareToRead()` and the changing ones
// through `ctx.Prepare()`; either one returning false ends the callback before the store is
// touched. Each change is made through `Prefs` first and then written out here, where a failed
// save goes to stderr and sets exit code 1. A successful save leaves `ctx.exitCode` as it was.
void SaveOrSay(CommandContext& ctx) {
    if (Prefs::Save()) return;
    std::cerr << "dovra: the change can't be saved: " << Prefs::SaveError() << '\n';
    ctx.exitCode = 1;
}
}  // namespace

void AddPrefsCommand(CLI::App& app, CommandContext& ctx) {
    auto* prefs = app.add_subcommand("prefs", "Read and change the saved preferences (progress, names, settings)");
    prefs->require_subcommand(1);

    auto* list = prefs->add_subcommand("list", "Print every key with its kind and value, one a line");
    list->callback([&ctx] {
        if (!ctx.PrepareToRead()) return;
        // Keys and values may hold anything: control characters never reach the terminal.
        for (const auto& [key, value] : Prefs::All())
            std::cout << ForTerminal(key) << '\t' << PrefKindName(value.kind) << '\t' << ForTerminal(value.ToString())
                      << '\n';
    });

    // The options bind to these by reference and are filled in when the command line is parsed, so
    // they must outlive this function; plain locals would dangle. `get`, `set` and `delete` share
    // `key`, which works because one run takes exactly one subcommand.
    static std::string key, value;
    static bool asInt = false, asFloat = false;

    auto* get = prefs->add_subcommand("get", "Print the value of KEY (exit 1 when it is absent)");
    get->add_option("KEY", key, "Preference key")->required();
    get->callback([&ctx] {
        if (!ctx.PrepareToRead()) return;
        auto v = Prefs::Get(key);
        if (!v) {
            std::cerr << "dovra: no preference \"" << key << "\"\n";
            ctx.exitCode = 1;
            return;
        }
        std::cout << ForTerminal(v->ToString()) << '\n';
    });

    auto* set = prefs->add_subcommand("set", "Store VALUE under KEY (text unless --int or --float)");
    set->add_option("KEY", key, "Preference key")->required();
    set->add_option("VALUE", value, "Value to store")->required();
    auto* intFlag = set->add_flag("--int", asInt, "Store VALUE as an integer");
    set->add_flag("--float", asFloat, "Store VALUE as a float")->excludes(intFlag);
    set->callback([&ctx] {
        int i = 0;
        float f = 0;
        // Conversion comes before `Prepare()`, so a bad value ends as a usage error with nothing
        // changed: `set --int lives abc` stops here, while `set --int lives 3` leaves 3 in `i` for
        // `SetInt`.
        if (asInt && !ParseInt(value, i)) {
            ctx.exitCode = UsageError("\"" + value + "\" is not an integer");
            return;
        }
        if (asFloat && !ParseFloat(value, f)) {
            ctx.exitCode = UsageError("\"" + value + "\" is not a number");
            return;
        }
        if (!ctx.Prepare()) return;
        if (asInt) Prefs::SetInt(key, i);
        else if (asFloat) Prefs::SetFloat(key, f);
        else Prefs::SetString(key, value);
        SaveOrSay(ctx);
    });

    auto* del = prefs->add_subcommand("delete", "Delete KEY");
    del->add_option("KEY", key, "Preference key")->required();
    del->callback([&ctx] {
        if (!ctx.Prepare()) return;
        // No check that KEY exists: only a failed save is reported here, not an absent key.
        Prefs::DeleteKey(key);
        SaveOrSay(ctx);
    });

    auto* reset = prefs->add_subcommand("reset", "Delete every key (all saved progress and settings)");
    reset->callback([&ctx] {
        if (!ctx.Prepare()) return;
        Prefs::DeleteAll();
        SaveOrSay(ctx);
    });
}

}  // namespace dovra
