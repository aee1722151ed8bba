#pragma once
// File and folder services the system needs of the operating system.
#include <string>

namespace platform {

// Full path of the running executable (from /proc/self/exe).
std::string executablePath();
// Folder part of a path including its trailing '/'; empty when there is none.
std::string folderOf(const std::string& path);
// What follows the last '/' of a path.
std::string fileNameOf(const std::string& path);

bool fileExists(const std::string& path);    // a regular file (or link to one)
// What stands at the path itself; a symbolic link there is not followed.
enum class EntryKind { Missing, RegularFile, Other };
EntryKind entryKindAt(const std::string& path);
bool folderExists(const std::string& path);
// Creates one folder level; false when it could not be created.
bool createFolder(const std::string& path);
// Copies a regular file to a new name. Throws std::system_error naming the
// path that failed (EEXIST: the target is there already, and stays as it
// was), NotARegularFileError (RegularFile.h) for anything else at the
// source; no half copy stays behind.
void copyFileNoOverwrite(const std::string& source, const std::string& target);
// Deletes a file, as a best effort for callers that go on either way; false
// when nothing was deleted.
bool deleteFileBestEffort(const std::string& path);
// Deletes a file; throws std::system_error naming the path when it cannot.
void removeFile(const std::string& path);

// Reads a whole regular file; throws std::system_error when it cannot be
// read, NotARegularFileError (RegularFile.h) for anything else at the name.
std::string readFile(const std::string& path);

}  // namespace platform
