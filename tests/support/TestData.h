#pragma once

// Where the tests find their data files and the scripts the program ships.

#include <cstdlib>
#include <string>

inline std::string TestDataDir()
{
    const char* dir = std::getenv("MV_TEST_DATA_DIR");
    return dir ? std::string(dir) + "/" : std::string("tests/data/");
}

// The module as the program ships it.
inline std::string ShippedScriptsFolder()
{
    return TestDataDir() + "../../Tools/scripts";
}
