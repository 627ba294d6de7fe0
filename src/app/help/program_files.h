#pragma once
// What the program touches outside its own install: the files and folders it
// writes for its user, and the environment variables it reads. The manual
// page lists them from here, the variables a user may set only: those only
// the program's tests set are kept apart.

#include <span>

namespace vex::app {

struct ProgramFile {
  const char* path;         // with the environment variable it follows, as a user reads it
  const char* description;  // one English sentence
};

struct ProgramEnvironmentVariable {
  const char* name;         // a trailing "*" stands for every name with that prefix
  const char* description;  // one English sentence
};

std::span<const ProgramFile> programFilesTable();
std::span<const ProgramEnvironmentVariable> programEnvironmentTable();
// The variables only the program's tests and diagnostic self-tests set.
std::span<const ProgramEnvironmentVariable> programTestEnvironmentTable();

}  // namespace vex::app
