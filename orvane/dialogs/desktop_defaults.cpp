#include "desktop_defaults.h"

#include <vector>

#include "platform/ini_file.h"
#include "platform/registry.h"

namespace {

const char kSection[] = "Default Applications";
const char kKeptKey[] = "Software\\orvane\\MimeDefaults";
constexpr auto kUser = platform::Hive::CurrentUser;

using NamePredicate = std::function<bool(const std::string&)>;

bool Has(const QStringList& types, const std::string& type) {
    return types.contains(QString::fromStdString(type), Qt::CaseInsensitive);
}

std::string Default(const std::string& list, const std::string& type) {
    return platform::IniTextReadString(list, kSection, type);
}

void SetDefault(std::string& list, const std::string& type, const std::string& entries) {
    if (entries.empty())
        platform::IniTextDeleteKey(list, kSection, type);
    else
        platform::IniTextWriteString(list, kSection, type, entries);
}

// A default names one or more desktop entries, each followed by ';', the preferred one first.
std::vector<std::string> Entries(const std::string& value) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        if (end > start) entries.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::string First(const std::string& value) {
    const std::vector<std::string> entries = Entries(value);
    return entries.empty() ? std::string() : entries.front();
}

// `value` without the entries that `drop` names; unchanged when it names none.
std::string Without(const std::string& value, const NamePredicate& drop) {
    std::string kept;
    bool dropped = false;
    for (const std::string& entry : Entries(value)) {
        if (drop(entry))
            dropped = true;
        else
            kept += entry + ";";
    }
    return dropped ? kept : value;
}

// The player's entry, or one of its names whose entry is gone.
bool IsPlayers(const DefaultsChange& change, const std::string& name) {
    return !name.empty() && (name == change.entry || change.isGone(name));
}

// A type the player does not take in this save, whose default is `value`: what it gets. A
// default that is the player's gets the kept one back; the player's entry as a default the
// user chose for a type the player never took stays while the entry does.
std::string GivenBack(const DefaultsChange& change, const KeptDefaults& kept,
                      const std::string& type, const std::string& value) {
    const std::string first = First(value);
    const bool players =
        first == change.entry && !first.empty()
            ? kept.contains(type) || Has(change.playersTypes, type) || change.isGone(first)
            : change.isGone(first);
    if (players && kept.contains(type)) return kept.value(type);
    if (players) return Without(value, [&](const std::string& n) { return IsPlayers(change, n); });
    return Without(value, change.isGone);
}

}  // namespace

std::string ProjectDefaults(const std::string& present, const DefaultsChange& change,
                            const KeptDefaults& kept, bool takeOver) {
    std::string list = present;
    for (const auto& [type, value] : platform::IniTextValues(present, kSection)) {
        if (Has(change.types, type)) continue;
        const std::string given = GivenBack(change, kept, type, value);
        if (given != value) SetDefault(list, type, given);
    }
    if (!takeOver || change.entry.empty()) return list;
    for (const QString& name : change.types) {
        const std::string type = name.toStdString();
        const std::string value = Default(list, type);
        const std::string first = First(value);
        // Only over a kept default; one that changed since it was kept is someone's new choice.
        if (first == change.entry || !kept.contains(type)) continue;
        if (value == kept.value(type) || change.isGone(first))
            SetDefault(list, type, change.entry + ";");
    }
    return list;
}

DefaultsProjection::DefaultsProjection(DefaultsChange change, const QString& listPath)
    : change_(std::move(change)), path_(listPath.toStdString()) {
    for (const std::string& type : platform::RegistryValueNames(kUser, kKeptKey))
        kept_[type] = platform::RegistryGetString(kUser, kKeptKey, type);
    std::string list, error;
    if (!platform::IniReadFile(path_, list, error)) {
        error_ = "cannot read " + QString::fromStdString(error);
        return;
    }
    if (change_.entry.empty()) return;  // no entry of the player's to make anything's default
    for (const QString& name : change_.types) {
        const std::string type = name.toStdString();
        const std::string value = Default(list, type);
        const std::string first = First(value);
        if (first == change_.entry) continue;
        std::string previous = value;
        // A default naming an entry of the player's that is gone was never the user's own.
        if (change_.isGone(first)) {
            if (kept_.contains(type)) continue;
            previous = Without(value, [&](const std::string& n) { return IsPlayers(change_, n); });
        }
        if (platform::RegistrySetValue(kUser, kKeptKey, type, previous)) kept_[type] = previous;
    }
}

QString DefaultsProjection::Apply(bool takeOver, const std::function<QStringList()>& typesNow) {
    if (!error_.isEmpty()) return error_;
    std::string error;
    const bool written = platform::IniRewrite(
        path_,
        [&](const std::string& present) {
            return ProjectDefaults(present, change_, kept_, takeOver);
        },
        &error);
    if (!written) return QString::fromStdString(error);

    platform::RegistryTransaction forget;
    const QStringList now = typesNow();
    std::string list;
    if (!platform::IniReadFile(path_, list, error)) return QString::fromStdString(error);
    for (const std::string& type : platform::RegistryValueNames(kUser, kKeptKey)) {
        // Still needed: the type is the player's again, or the list still names the player.
        if (Has(now, type) || IsPlayers(change_, First(Default(list, type)))) continue;
        platform::RegistryDeleteValue(kUser, kKeptKey, type);
    }
    if (forget.Commit()) return QString();
    return QString::fromStdString(forget.Error());
}
