/*
 * Builds the report shown when the Python library fails to load, naming the library after the
 * linked Python version.
 */
#include "EmbeddedReports.h"

#include "PythonLocation.h"

std::string EmbeddedReports::LibraryNotLoaded()
{
    // The lib-prefixed name appears twice in the text: once as the library and once as a package
    // to install.
    const std::string library = "lib" + PythonLibFolderName();
    return "You have configured the program to use an embedded version of Python.\r\n\r\nHowever, the Python library (" +
           library + ") could not be loaded.\r\n It comes with the distribution's python3 and " + library +
           " packages, or with the Python directory specified.\r\n\r\nYou will need to install those packages, or "
           "name a Python home\n directory, and go back to the Python script options dialog to try again.";
}
