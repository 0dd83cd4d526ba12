#pragma once

#include "AccessImport.h"
#include "ConnectionSettings.h"

#include <QString>

// What the first start makes in the working directory so that the punch clock finds its
// database: the embedded database database/basedb.mdb and the link.txt that names it. Each way
// is all or nothing: when it fails it removes what it made (the folder database/ too, when it
// made it) and raises the error; what was there before stays as it was.
namespace FirstStart {

// The link.txt of the embedded database in database/, as the setup dialog saves an Access
// setting: kind 2, the fixed database password and the folder with its separator.
ConnectionSettings embeddedDatabaseSettings();

// A new database from the schema, without demo rows, then link.txt.
void createDatabase();

// The site's Access file brought across into the new database and checked table by table,
// then link.txt, when every table is equal; otherwise nothing is kept and the checks say which
// table differs. Raises AccessImport::Error when the import is refused or fails.
AccessImport::Result importAccessDatabase(const QString& accessFile, const AccessImport::Progress& progress = {});

} // namespace FirstStart
