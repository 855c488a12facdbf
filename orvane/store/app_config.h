// Folders and URLs that come from the configuration: the data folder, the web-service base
// and the media cache folder.
#pragma once

#include <QString>

// `name` in the data folder: the user's place for "..\data" (platform/user_files.h), made
// when missing; empty when the user has no data folder of the user's own.
QString DataDirPath(const QString& name);

// The web-service base URL ([param] baseurl of "..\cfg\config.ini", else the built-in one),
// always with one "/" before `relative`.
QString BaseUrl(const QString& relative);

// Where the media cache folder goes when none is set: "orvane" in the user's cache folder
// (empty when the user has none). Nothing is made.
QString DefaultCacheFolderPath();

// Scheme, host and port of the page-URL resolve service (those of [param] resolveurl of
// "..\cfg\config.ini", else those of the web-service base URL), without a trailing "/".
QString ResolveServiceOrigin();

// The media cache folder ([AppSetting] savePath of "ini\path.ini") joined with `subPath`.
// When it names no existing folder, or one that is not the user's own (platform/own_folder.h:
// another user could put links where downloads land; a debug line says so), the default
// folder is made, recorded and answered; empty when that cannot be made the user's own.
QString CacheSavePath(const QString& subPath);

// Records `folder` (created when missing) as the media cache folder; false when it could not
// be recorded.
bool SetCacheSavePath(const QString& folder);
