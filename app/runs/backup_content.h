#pragma once
// Whether a file holds a backup of the database server before the server is
// asked to restore it: given a file that is no backup, or only its first few
// bytes, the server fails with a message about the database it would have
// made ("I/O error during "open" operation for file "<x>.fdb""), which says
// nothing of the backup. A backup begins with the record of the program that
// wrote it: the record type 0, then its attributes (type, length, value; the
// first the backup format, a 4-byte number), ending in attribute 0.
#include <string>

namespace app {

// Empty when the file at path begins as a backup does; else what is wrong:
// "it is too short to be one (<n> bytes)", "it does not begin as a backup of
// the database server does", or why it cannot be read ("Cannot open file
// "<path>". <reason>"). Only a regular file is read, never through a
// symbolic link at path, and the open never waits (a named pipe is refused:
// "It is not a regular file").
std::string BackupContentProblem(const std::string& path);

}  // namespace app
