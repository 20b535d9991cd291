// Finding the data files a program reads from its own folder (OpTable.def, the .ops pages): beside the
// program, or in the data folder of an installed kit.
//
//   const std::string program = fileio::ProgramPath(argv[0]);
//   std::string table = fileio::FindDataFile("OpTable.def", program);   // "" when there is none
//   std::string pages = fileio::FindDataFolder("Page0.ops", program);
//   fileio::JoinPath(pages, "PageCB.ops");                             // ".../PageCB.ops"
#pragma once

#include <string>
#include <vector>

namespace fileio {

// The path of the running program (from /proc/self/exe; `argv0` made absolute when that is missing).
std::string ProgramPath(const char* argv0 = nullptr);

// The places a program looks for its data file `name`, in order: beside the program, then
// PREFIX/share/larkspur-kit relative to the program's folder (../share/larkspur-kit), then the data
// folder the build installs to.
std::vector<std::string> DataFileCandidates(const std::string& name, const std::string& programPath);
// The first of DataFileCandidates that exists as a regular file, or "" when none does.
std::string FindDataFile(const std::string& name, const std::string& programPath);
// The same for a folder that holds data files: the first candidate folder holding `probe`, or the
// folder beside the program when none does (so that messages name the usual place).
std::string FindDataFolder(const std::string& probe, const std::string& programPath);

// `folder` and `name` joined with one "/" (an empty folder gives the name alone).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace fileio
