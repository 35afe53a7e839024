// Test programs do not lie in the program folder, where the program looks for its
// modules: every widget suite names the built program folder before its main.

#include <QString>

#include "OutputBrowserModule.h"
#include "UpdateDownloaderModule.h"

namespace {

const bool kProgramModuleFoldersNamed = [] {
    const QString programFolder = qEnvironmentVariable("MV_PROGRAM_DIR");
    OverrideOutputBrowserModuleFolderForTesting(programFolder);
    OverrideUpdateDownloaderModuleFolderForTesting(programFolder);
    return true;
}();

} // namespace
