// The plain rules of safe paths (with "\"), of names that may be written
// to disk and of the compressed-extensions list; no Qt, so the safe's tree
// walk and its fuzz target use them as the program does.
#pragma once
#include <string>
#include <vector>

namespace kiv {

// Safe paths use "\" as separator; disk paths use "/". The two never mix.
inline constexpr char kSafeSeparator = '\\';

// Joins a safe folder and a name with exactly one "\" between them.
std::string SafeJoin(const std::string& folder, const std::string& name);
// The folder path with exactly one trailing "\" ("\" for the root or "").
std::string SafeFolderPath(const std::string& path);
// True when both name the same safe folder, whatever trailing "\" they have.
bool SameSafeFolder(const std::string& a, const std::string& b);
// True when folder is inside (or is) ancestor.
bool SafeFolderWithin(const std::string& folder, const std::string& ancestor);

// A name taken from a safe may be created on disk only when it is not
// empty, ".", "..", and holds no "/", "\" or NUL: so a safe made elsewhere
// cannot write outside the chosen folder.
bool ValidDiskName(const std::string& name);

// True when the path's upper-cased extension is one of the entries.
bool CompressedExtension(const std::string& path, const std::vector<std::string>& extensions);

}  // namespace kiv
