// The player as the default program of MIME types in the user's mimeapps.list, with the
// user's previous default kept (under the current user's registry key
// "Software\orvane\MimeDefaults", one value per type) so that it comes back later.
//
// A save can be killed at any moment, so its steps come in an order in which every moment
// leaves a state that the next save ends right from:
//   1. inside the save's registry transaction, the default that each type to take over has now
//      is kept (it lasts exactly when the transaction does);
//   2. after the transaction, the list is rewritten once: the types to take over name the
//      player's entry, and every other type whose default is the player's gets its kept default
//      back (or, with none kept, loses the player's entries);
//   3. only then, in a registry transaction of its own, the kept defaults no longer needed go.
// So a type is never the player's in the list without its previous default kept. A line that
// names an entry of the player's that is gone (a save killed after the entry went and before the
// list was rewritten, or an entry removed by hand) is mended by step 2 of the next save.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

struct DefaultsChange {
    QStringList types;         // the types the player's entry is to be the default of
    QStringList playersTypes;  // every type the player can be the default of
    std::string entry;         // the player's desktop entry ("orvane.desktop"); empty: none
    // Whether a name of the player's ("orvane.desktop", "orvane-2.desktop" ...) has no entry
    // (also the player's own `entry` when it goes with this save).
    std::function<bool(const std::string& name)> isGone;
};

using KeptDefaults = QMap<std::string, std::string>;  // type -> its previous default

// Step 2 on the list's text: the text to write. Without `takeOver` (the entry could not be
// written) no type is taken over; the rest is done all the same.
std::string ProjectDefaults(const std::string& list, const DefaultsChange& change,
                            const KeptDefaults& kept, bool takeOver);

class DefaultsProjection {
public:
    // Step 1, inside the registry transaction: reads the list `listPath` and the kept defaults
    // and keeps the default of each type that the entry is to take over.
    DefaultsProjection(DefaultsChange change, const QString& listPath);

    // Steps 2 and 3, after the transaction was committed and, for a take-over, the entry
    // written. `typesNow` answers the types the registry gives the player when step 3 runs
    // (another save may have begun since): their kept defaults stay. Answers an empty text or
    // the reason; a kept default stays whenever the list could not be rewritten.
    QString Apply(bool takeOver, const std::function<QStringList()>& typesNow);

private:
    DefaultsChange change_;
    std::string path_;
    KeptDefaults kept_;
    QString error_;  // the list could not be read
};
