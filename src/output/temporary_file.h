// The steps a replaced file is made of: the file a name stands for, the
// hidden temporary file beside it, and making, renaming and removing that
// file as one step as far as an interrupt is concerned.

#ifndef OUTPUT_TEMPORARY_FILE_H_
#define OUTPUT_TEMPORARY_FILE_H_

#include <sys/stat.h>

#include <string>

// The file that the name stands for once symbolic links are followed; the
// name itself when there is nothing to follow or the link leads nowhere.
std::string finalTarget(const std::string& fileName);

// An mkstemp template in the directory of `target`, hidden and named for
// the file it will become: ".NAME.partial-XXXXXX". A name too long for
// that is shortened (never inside a UTF-8 character), so that any name the
// system takes also gets a temporary file beside it.
std::string temporaryTemplateBeside(const std::string& target);

// Permission bits for a new file: those of the file it replaces, or what
// creating it with open() would have given (mkstemp gives 0600).
mode_t permissionsFor(const struct stat* replaced);

// Makes the file from the template (rewritten to its name) and names it
// for the interrupt handlers in the same step. The descriptor, or -1 with
// errno set.
int createRemovedOnInterrupt(std::string& pathTemplate);
// Renames the named file to `target` and forgets it; false with errno set,
// the file still named, when the rename fails.
bool renameRemovedOnInterrupt(const std::string& path, const std::string& target);
// Removes the named file and forgets it. errno is kept as it was.
void discardRemovedOnInterrupt(const std::string& path);

#endif  // OUTPUT_TEMPORARY_FILE_H_
