// The names of the data files the game is known to open, in the form the data layer opens them
// (scripts as ".luabin", documents as ".xmlbin", animations as ".edgex"): the one table the key
// recovery reads names against.
#pragma once

#include <string>
#include <vector>

namespace namekey {

// Sorted, without duplicates.
const std::vector<std::string>& known_file_names();

} // namespace namekey
