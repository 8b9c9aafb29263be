#pragma once
// The program inside an update package (a makeself archive: a shell header of "skip" lines,
// then "filesizes" bytes of gzip'd tar holding package.conf and the program file), read
// without running the package: the archive is unpacked by tar into a folder of its own.
#include <QString>

namespace PackageProgram {

struct Found
{
    QString program; // package.conf's PROGRAM
    QString version; // stamped in that program file (GetFileVersionStr); empty: none
};

// package: the package file's bytes. Throws OrvixError (Korean) when it is no update package.
Found Read(const QByteArray &package);
// The same from the package file.
Found ReadFile(const QString &path);

} // namespace PackageProgram
