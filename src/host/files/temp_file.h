// The temporary file that every picture and film is written into before it is renamed over its
// target, so that a target is always the old file or the whole new one.
#pragma once

#include <string>

namespace mustrina {

// A new file beside `target` (its name with ".tmp-" and eight random letters or digits), opened
// for writing, under a name that did not exist: O_EXCL refuses any name that is already there, a
// planted link included, so the write can never land in someone else's file. Created with mode
// 0666, the umask (or the folder's default ACL) gives the usual permissions. Returns the file
// descriptor and sets `temp` to the name; -1 with errno set on failure (EEXIST when no free name
// was found).
int create_temp_beside(const std::string& target, std::string& temp);

}  // namespace mustrina
