// Test programs do not lie in the program folder, where the program looks for its
// preview module: every widget suite names the built program folder before its main.

#include <QString>

#include "OutputBrowserModule.h"

namespace {

const bool kPreviewModuleFolderNamed = [] {
    OverrideOutputBrowserModuleFolderForTesting(qEnvironmentVariable("MV_PROGRAM_DIR"));
    return true;
}();

} // namespace
