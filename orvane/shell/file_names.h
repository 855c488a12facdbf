// File names are bytes. Qt reads a name as UTF-8 and turns every byte that is not part of a
// valid sequence into U+FFFD (QFile::decodeName does the same), so a name unpacked from a GBK
// or Latin-1 archive could neither be opened again nor told from its neighbours. The player
// keeps a name as text in which each such byte b stands for itself as the lone low surrogate
// U+DC00 + b, which no valid UTF-8 yields, and turns the text back into the very same bytes
// wherever a name leaves the player (the file system, the engine, another process).
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The name `bytes` as text: valid UTF-8 read as such, every other byte kept as its stand-in.
QString FileNameFromBytes(const QByteArray& bytes);

// The bytes of a name made by FileNameFromBytes (or typed as text): the stand-ins become their
// bytes again, everything else is UTF-8. FileNameToBytes(FileNameFromBytes(b)) == b for all b.
QByteArray FileNameToBytes(const QString& name);

// The name as a person reads it: each kept byte shows as U+FFFD.
QString ShownFileName(const QString& name);

// The local file a "file:" address names, its escapes taken as the name's bytes, whatever they
// are (QUrl::toLocalFile reads them as UTF-8); a host stays in front of the path, as
// QUrl::toLocalFile keeps it. Empty for any other address.
QString FileNameFromUrl(const QUrl& url);

// True when `name` names an existing file or folder (by its bytes).
bool FileNameExists(const QString& name);
